/*
 * Runs the cookie commands against a fake page and checks both their answers and what they ask of
 * the browser. A test sets the fake's URL and cookies, runs a command through the fixture, then
 * looks at the status, at `value_` and at the calls the fake recorded. The fixture starts as a W3C
 * session, and tests of the legacy rules switch `session_.w3c` off. The fake's lists of calls keep
 * growing during a test, so a second check in the same test has to allow for earlier runs.
 */
#include "velmoradriver/cookie_commands.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/time.h"
#include "tests/fakes/stub_web_view.h"
#include "velmoradriver/halvex/test_json.h"
#include "velmoradriver/net/timeout.h"
#include "velmoradriver/session.h"
#include "velmoradriver/window_commands.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The arguments of one AddCookie call. It is filled by position, so the member order must match
// the braces in CookieWebView::AddCookie; two swapped strings would still compile.
struct AddedCookie {
  std::string name, url, value, domain, path, same_site;
  bool secure, http_only;
  double expiry;
};

struct DeletedCookie {
  std::string name, url, domain, path;
  // Lets ElementsAre compare whole records in the deletion tests.
  bool operator==(const DeletedCookie&) const = default;
};

// A page at `url` whose browser holds `cookies`; it records what is added and
// deleted.
class CookieWebView : public StubWebView {
 public:
  CookieWebView() : StubWebView("page-1") {}

  // Answers any script call with `url`, whichever function is asked for. The frame URL lookup
  // arrives here, which is how a test sees what frame was used.
  Status CallFunction(const std::string& frame, const std::string& /*function*/, const ostrel::ListValue& /*args*/,
                      std::unique_ptr<ostrel::Value>* result) override {
    url_frames.push_back(frame);
    *result = std::make_unique<ostrel::Value>(std::string(url));
    return Status(kOk);
  }
  // Hands out a deep copy, so the command owns its list and `cookies` stays as the test set it.
  // Deleting does not shrink it either; deletions show up only in `deleted`.
  Status GetCookies(std::unique_ptr<ostrel::ListValue>* list, const std::string& current_page_url) override {
    cookie_urls.push_back(current_page_url);
    *list = cookies.DeepCopy();
    return Status(kOk);
  }
  Status AddCookie(const std::string& name, const std::string& url, const std::string& value, const std::string& domain,
                   const std::string& path, const std::string& same_site, bool secure, bool http_only,
                   double expiry) override {
    // Holds the latest call only, replacing any earlier one.
    added = AddedCookie{name, url, value, domain, path, same_site, secure, http_only, expiry};
    return Status(kOk);
  }
  Status DeleteCookie(const std::string& name, const std::string& url, const std::string& domain,
                      const std::string& path) override {
    // Compares with the number of deletions already accepted: a value of 1 lets the first through
    // and refuses the second. A refused call is not recorded.
    if (deleted.size() == fail_deletion_at) return Status(kUnknownError, "refused");
    deleted.push_back({name, url, domain, path});
    return Status(kOk);
  }

  std::string url = "http://sub.example.com/page";
  ostrel::ListValue cookies;
  // The largest size_t, a count no test reaches, so by default nothing is refused.
  size_t fail_deletion_at = static_cast<size_t>(-1);
  // One entry for each URL lookup, which also lets a test count the lookups.
  std::vector<std::string> url_frames;
  std::vector<std::string> cookie_urls;
  // Empty until a cookie reaches the browser, so tests use it to show that a refused one was not
  // sent.
  std::optional<AddedCookie> added;
  std::vector<DeletedCookie> deleted;
};

class CookieCommandsTest : public testing::Test {
 protected:
  CookieCommandsTest() : session_("sid", "localhost") { session_.w3c = true; }

  // Clears `value_` first, so that a result left by an earlier run cannot pass for this one's.
  Status Run(const WindowCommand& command, const std::string& params_json = "{}") {
    Timeout timeout;
    value_.reset();
    return command.Run(&session_, &web_view_, ParseDict(params_json), &value_, &timeout);
  }

  // Wraps the cookie as the command expects it: {"name": "n"} is sent as {"cookie": {"name":
  // "n"}}. Clearing `added` first keeps an earlier call from hiding a refusal.
  Status AddCookie(const std::string& cookie_json) {
    web_view_.added.reset();
    return Run(ExecuteAddCookie, R"({"cookie": )" + cookie_json + "}");
  }

  Session session_;
  CookieWebView web_view_;
  std::unique_ptr<ostrel::Value> value_;
};

// Each entry covers one rule. "full" loses its fraction of a second and the unknown "size";
// "session" gets no expiry, domain or path; "far" is beyond the safe range and falls back to 0.
// "late" is too large for a 32-bit integer, hence the 4102444800.0 expected. The last entry has
// the wrong kind in every field it gives and ends up with the defaults.
TEST_F(CookieCommandsTest, GetCookiesMapsTheBrowsersFields) {
  web_view_.cookies = ParseList(R"([
      {"name": "full", "value": "v", "domain": ".example.com", "path": "/p", "sameSite": "Lax", "expires": 1700000000.9,
       "httpOnly": true, "secure": true, "session": false, "size": 5},
      {"name": "session", "value": "s", "domain": "", "path": "", "expires": -1, "session": true},
      {"name": "far", "value": "", "expires": 1e17},
      {"name": "late", "value": "", "expires": 4102444800},
      {"name": 7, "value": true, "expires": "soon", "secure": "yes"}
  ])");
  ASSERT_TRUE(Run(ExecuteGetCookies).IsOk());
  ASSERT_TRUE(value_);
  EXPECT_EQ(*value_, ParseList(R"([
      {"name": "full", "value": "v", "domain": ".example.com", "path": "/p", "expiry": 1700000000,
       "httpOnly": true, "secure": true, "sameSite": "Lax"},
      {"name": "session", "value": "s", "httpOnly": false, "secure": false},
      {"name": "far", "value": "", "expiry": 0, "httpOnly": false, "secure": false},
      {"name": "late", "value": "", "expiry": 4102444800.0, "httpOnly": false, "secure": false},
      {"name": "", "value": "", "expiry": 0, "httpOnly": false, "secure": false}
  ])"));
  EXPECT_THAT(web_view_.cookie_urls, ElementsAre("http://sub.example.com/page"));
}

// After the switch, the one URL lookup must go to "frame-7".
TEST_F(CookieCommandsTest, CookiesAreThoseOfTheCurrentFrame) {
  session_.SwitchToSubFrame("frame-7", "marker");
  ASSERT_TRUE(Run(ExecuteGetCookies).IsOk());
  EXPECT_THAT(web_view_.url_frames, ElementsAre("frame-7"));
}

// The good cookie comes first on purpose: it must be neither returned nor deleted once the string
// after it fails the read.
TEST_F(CookieCommandsTest, ANonDictionaryCookieFailsTheRead) {
  web_view_.cookies = ParseList(R"([{"name": "a", "value": "1"}, "b=2"])");
  for (const WindowCommand& command : {WindowCommand(ExecuteGetCookies), WindowCommand(ExecuteDeleteAllCookies)}) {
    const Status status = Run(command);
    EXPECT_EQ(status.code(), kUnknownError);
    EXPECT_EQ(status.message(), "unknown error: DevTools returns a non-dictionary cookie");
    EXPECT_FALSE(value_);
  }
  EXPECT_THAT(web_view_.deleted, IsEmpty());
}

// "Token" comes first but differs in case, and two cookies are named "token", so the answer has to
// be the value "2". "TOKEN" matches none of them.
TEST_F(CookieCommandsTest, GetNamedCookieMatchesTheNameExactly) {
  web_view_.cookies = ParseList(R"([{"name": "Token", "value": "1"}, {"name": "token", "value": "2"},
                                    {"name": "token", "value": "3"}])");
  ASSERT_TRUE(Run(ExecuteGetNamedCookie, R"({"name": "token"})").IsOk());
  EXPECT_EQ(*value_, ParseDict(R"({"name": "token", "value": "2", "expiry": 0, "httpOnly": false, "secure": false})"));

  const Status missing = Run(ExecuteGetNamedCookie, R"({"name": "TOKEN"})");
  EXPECT_EQ(missing.code(), kNoSuchCookie);
  EXPECT_EQ(missing.message(), "no such cookie");
  EXPECT_EQ(Run(ExecuteGetNamedCookie, R"({"name": 1})").message(), "invalid argument: missing 'cookie name'");
}

// The strings all differ, so a mix-up between two arguments would show. The domain is the one that
// changes on the way, gaining its leading dot.
TEST_F(CookieCommandsTest, AddCookiePassesEveryField) {
  ASSERT_TRUE(AddCookie(R"({"name": "n", "value": "v", "domain": "example.com", "path": "/p", "sameSite": "Strict",
                            "secure": true, "httpOnly": true, "expiry": 1700000000})")
                  .IsOk());
  ASSERT_TRUE(web_view_.added);
  const AddedCookie& added = *web_view_.added;
  EXPECT_EQ(added.name, "n");
  EXPECT_EQ(added.url, "http://sub.example.com/page");
  EXPECT_EQ(added.value, "v");
  EXPECT_EQ(added.domain, ".example.com");
  EXPECT_EQ(added.path, "/p");
  EXPECT_EQ(added.same_site, "Strict");
  EXPECT_TRUE(added.secure);
  EXPECT_TRUE(added.http_only);
  EXPECT_EQ(added.expiry, 1700000000);

  // With only the required fields, the path becomes "/" and the expiry -1, which in a W3C session
  // asks for a session cookie.
  ASSERT_TRUE(AddCookie(R"({"name": "n", "value": "v"})").IsOk());
  EXPECT_EQ(web_view_.added->domain, "");
  EXPECT_EQ(web_view_.added->path, "/");
  EXPECT_EQ(web_view_.added->same_site, "");
  EXPECT_FALSE(web_view_.added->secure);
  EXPECT_FALSE(web_view_.added->http_only);
  EXPECT_EQ(web_view_.added->expiry, -1);
}

// The page is at sub.example.com. "ample.com" is refused although the host's text ends with it,
// because a domain has to begin at a label. Letter case is ignored in the match but kept in what
// is sent. The last two rows show a legacy session passing on domains that a W3C session refuses.
TEST_F(CookieCommandsTest, AddCookieDomainRules) {
  const struct {
    bool w3c;
    const char* domain;
    const char* sent;  // Null when refused.
    const char* message;
  } cases[] = {
      {true, "example.com", ".example.com", nullptr},
      {true, ".example.com", ".example.com", nullptr},
      {true, "sub.example.com", ".sub.example.com", nullptr},
      {true, "SUB.Example.com", ".SUB.Example.com", nullptr},
      {true, "127.0.0.1", "127.0.0.1", nullptr},
      {true, "[::1]", "[::1]", nullptr},
      {true, "other.com", nullptr, "invalid cookie domain: Cookie 'domain' mismatch"},
      {true, "ample.com", nullptr, "invalid cookie domain: Cookie 'domain' mismatch"},
      {true, "..example.com", nullptr, "invalid cookie domain: Cookie 'domain' mismatch"},
      {true, ".", nullptr, "invalid cookie domain: invalid 'domain'"},
      {true, ".m", nullptr, "invalid cookie domain: invalid 'domain'"},
      {false, "other.com", "other.com", nullptr},
      {false, ".", ".", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.domain);
    session_.w3c = c.w3c;
    // The domain is pasted between JSON quotes, so a new row must not need escaping.
    const Status status = AddCookie(std::string(R"({"name": "n", "value": "v", "domain": ")") + c.domain + "\"}");
    if (c.sent) {
      ASSERT_TRUE(status.IsOk()) << status.message();
      EXPECT_EQ(web_view_.added->domain, c.sent);
    } else {
      EXPECT_EQ(status.code(), kInvalidCookieDomain);
      EXPECT_EQ(status.message(), c.message);
      EXPECT_FALSE(web_view_.added);
    }
  }
}

TEST_F(CookieCommandsTest, AddCookieNeedsAPageWithAHost) {
  for (const char* url : {"about:blank", "data:text/html,x", "file:///tmp/a.html"}) {
    SCOPED_TRACE(url);
    web_view_.url = url;
    // The scheme is checked before the fields after "value".
    const Status status = AddCookie(R"({"name": "n", "value": "v", "secure": "yes"})");
    EXPECT_EQ(status.code(), kInvalidCookieDomain);
    EXPECT_EQ(status.message(), "invalid cookie domain");
  }
  // The upper-case URL has to pass twice, once for its scheme and once when its host is matched
  // against "example.com".
  for (const char* url : {"HTTP://SUB.EXAMPLE.COM/", "https://sub.example.com/", "ftp://sub.example.com/"}) {
    SCOPED_TRACE(url);
    web_view_.url = url;
    EXPECT_TRUE(AddCookie(R"({"name": "n", "value": "v", "domain": "example.com"})").IsOk());
  }
}

// Every row must fail with the same error code and send nothing. A null path counts as given and
// so is wrong, and "lax" fails on its case. The expiry 1e16 lies above 9007199254740991, the
// largest integer accepted. A legacy session takes fractions but still no negative number.
TEST_F(CookieCommandsTest, AddCookieRefusesBadFields) {
  const struct {
    bool w3c;
    const char* params;
    const char* message;
  } cases[] = {
      {true, R"({})", "missing 'cookie'"},
      {true, R"({"cookie": "n=v"})", "missing 'cookie'"},
      {true, R"({"cookie": {"value": "v"}})", "missing 'name'"},
      {true, R"({"cookie": {"name": "n", "value": 1}})", "missing 'value'"},
      {true, R"({"cookie": {"name": "n", "value": "v", "domain": 1}})", "invalid 'domain'"},
      {true, R"({"cookie": {"name": "n", "value": "v", "path": null}})", "invalid 'path'"},
      {true, R"({"cookie": {"name": "n", "value": "v", "sameSite": "lax"}})", "invalid 'sameSite'"},
      {true, R"({"cookie": {"name": "n", "value": "v", "sameSite": 1}})", "invalid 'sameSite'"},
      {true, R"({"cookie": {"name": "n", "value": "v", "secure": 1}})", "invalid 'secure'"},
      {true, R"({"cookie": {"name": "n", "value": "v", "httpOnly": "true"}})", "invalid 'httpOnly'"},
      {true, R"({"cookie": {"name": "n", "value": "v", "expiry": 1.5}})", "invalid 'expiry'"},
      {true, R"({"cookie": {"name": "n", "value": "v", "expiry": -1}})", "invalid 'expiry'"},
      {true, R"({"cookie": {"name": "n", "value": "v", "expiry": 1e16}})", "invalid 'expiry'"},
      {false, R"({"cookie": {"name": "n", "value": "v", "expiry": -0.5}})", "invalid 'expiry'"},
      {false, R"({"cookie": {"name": "n", "value": "v", "expiry": "1"}})", "invalid 'expiry'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params);
    session_.w3c = c.w3c;
    // Needed here because these rows call Run directly, without the AddCookie helper that clears
    // it.
    web_view_.added.reset();
    const Status status = Run(ExecuteAddCookie, c.params);
    EXPECT_EQ(status.code(), kInvalidArgument);
    EXPECT_EQ(status.message(), std::string("invalid argument: ") + c.message);
    EXPECT_FALSE(web_view_.added);
  }
}

// A W3C session takes "1.0" because its value is whole, and 0 is sent as 0 and not mistaken for an
// absent expiry. 9007199254740991 is 2^53 - 1, the top of the range, and must arrive unchanged.
// The empty sameSite in each row has to be accepted too.
TEST_F(CookieCommandsTest, AddCookieExpiryByDialect) {
  const struct {
    bool w3c;
    const char* expiry;
    double sent;
  } cases[] = {
      {true, "1.0", 1},
      {true, "0", 0},
      {true, "9007199254740991", 9007199254740991.0},
      {false, "1.5", 1.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expiry);
    session_.w3c = c.w3c;
    ASSERT_TRUE(
        AddCookie(std::string(R"({"name": "n", "value": "v", "sameSite": "", "expiry": )") + c.expiry + "}").IsOk());
    EXPECT_EQ(web_view_.added->expiry, c.sent);
  }

  session_.w3c = false;
  // The command reads the clock itself, so the test reads it before and after and expects the
  // default expiry to fall between the two, each plus twenty years.
  const double before = (ostrel::Time::Now() - ostrel::Time::UnixEpoch()).InSeconds();
  ASSERT_TRUE(AddCookie(R"({"name": "n", "value": "v"})").IsOk());
  const double after = (ostrel::Time::Now() - ostrel::Time::UnixEpoch()).InSeconds();
  EXPECT_GE(web_view_.added->expiry, before + 6.3072e8);
  EXPECT_LE(web_view_.added->expiry, after + 6.3072e8);
}

// Both cookies named "a" must go, each with its own domain and path, while "b" stays.
TEST_F(CookieCommandsTest, DeleteCookieDeletesEveryCookieOfTheName) {
  web_view_.cookies = ParseList(R"([{"name": "a", "domain": "sub.example.com", "path": "/"},
                                    {"name": "b", "domain": "sub.example.com", "path": "/"},
                                    {"name": "a", "domain": ".example.com", "path": "/page"}])");
  ASSERT_TRUE(Run(ExecuteDeleteCookie, R"({"name": "a"})").IsOk());
  const std::string url = "http://sub.example.com/page";
  EXPECT_THAT(web_view_.deleted, ElementsAre(DeletedCookie{"a", url, "sub.example.com", "/"},
                                             DeletedCookie{"a", url, ".example.com", "/page"}));

  // The record is cleared since the fake only appends to it. "A" matches nothing because of its
  // case, and the command still succeeds.
  web_view_.deleted.clear();
  EXPECT_TRUE(Run(ExecuteDeleteCookie, R"({"name": "A"})").IsOk());
  EXPECT_THAT(web_view_.deleted, IsEmpty());
  EXPECT_EQ(Run(ExecuteDeleteCookie, R"({"name": null})").message(), "invalid argument: missing 'name'");
}

// "a" is deleted, "b" is refused and "c" is never tried; the browser's error is what the command
// returns.
TEST_F(CookieCommandsTest, DeletionStopsAtTheFirstRefusal) {
  web_view_.cookies = ParseList(R"([{"name": "a"}, {"name": "b"}, {"name": "c"}])");
  web_view_.fail_deletion_at = 1;
  EXPECT_EQ(Run(ExecuteDeleteAllCookies).message(), "unknown error: refused");
  // Must stop the test on failure, as the next line reads the first element.
  ASSERT_EQ(web_view_.deleted.size(), 1u);
  EXPECT_EQ(web_view_.deleted[0].name, "a");
}

TEST_F(CookieCommandsTest, DeleteAllCookies) {
  ASSERT_TRUE(Run(ExecuteDeleteAllCookies).IsOk());
  EXPECT_EQ(web_view_.url_frames.size(), 1u) << "no cookies, no second look at the page";

  // The second cookie has no path, so the browser is asked to delete it with an empty one.
  web_view_.cookies = ParseList(R"([{"name": "a", "domain": "d1", "path": "/"}, {"name": "b", "domain": "d2"}])");
  ASSERT_TRUE(Run(ExecuteDeleteAllCookies).IsOk());
  const std::string url = "http://sub.example.com/page";
  EXPECT_THAT(web_view_.deleted, ElementsAre(DeletedCookie{"a", url, "d1", "/"}, DeletedCookie{"b", url, "d2", ""}));
}

}  // namespace
