/*
 * Checks ExecuteTypeElement against a model of a page instead of a browser. TypingPage recognises
 * each script by its text, answers it from its PageElement entries and logs the actions that
 * change the page, so a test compares whole sequences of steps. The fixtures hold one session and
 * one page, and Type builds the parameters in the form the session's dialect reads. The session
 * must be current while a command runs, since both the driver's helpers and the fake page take the
 * element key from it.
 */
#include "velmoradriver/element_typing.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "ostrel/base/files/file_path.h"
#include "ostrel/base/files/file_util.h"
#include "ostrel/base/files/owned_temp_dir.h"
#include "ostrel/base/json/values.h"
#include "tests/fakes/stub_browser.h"
#include "tests/fakes/stub_web_view.h"
#include "velmoradriver/element_util.h"
#include "velmoradriver/scripts/atoms.h"
#include "velmoradriver/session.h"

namespace {

// Element ids in the form W3C sessions accept.
constexpr char kInput[] = "00000000-0000-4000-8000-000000000001";
constexpr char kTextArea[] = "00000000-0000-4000-8000-000000000002";
constexpr char kColour[] = "00000000-0000-4000-8000-000000000003";
constexpr char kCheckbox[] = "00000000-0000-4000-8000-000000000004";
constexpr char kEditable[] = "00000000-0000-4000-8000-000000000005";
constexpr char kEditableChild[] = "00000000-0000-4000-8000-000000000006";
constexpr char kFile[] = "00000000-0000-4000-8000-000000000007";
constexpr char kMultipleFile[] = "00000000-0000-4000-8000-000000000008";
constexpr char kEditableTextInput[] = "00000000-0000-4000-8000-000000000009";

// The defaults describe a shown, enabled and focusable element with no attributes beyond its tag
// name. An empty type stands for an element without that attribute, which Attribute answers with
// null.
struct PageElement {
  explicit PageElement(std::string tag = "", std::string type = "", bool multiple = false,
                       bool content_editable = false, std::string editable_parent = "")
      : tag(std::move(tag)),
        type(std::move(type)),
        multiple(multiple),
        content_editable(content_editable),
        editable_parent(std::move(editable_parent)) {}

  std::string tag;  // as the page names it, upper case
  std::string type;
  bool multiple;
  bool content_editable;
  // The id of the element that the script for the outermost editable region should give. Empty
  // means the element is itself that region, and its own id is returned.
  std::string editable_parent;
  bool displayed = true;
  bool enabled = true;
  bool focusable = true;
};

// A page of a few elements that answers the element helpers and the typing
// scripts from its model and records what typing did to it: "focus <id>",
// "caret-to-value-end <id>", "caret-to-contents-end <id>", "set-value <id>
// <text>", "keys" and "files".
class TypingPage : public StubWebView {
 public:
  // The type is "COLOR" in upper case, so the W3C colour case in WhereTheKeysGo passes only when
  // the driver ignores case in comparing it.
  TypingPage() : StubWebView("page") {
    elements[kInput] = PageElement("INPUT", "Text");
    elements[kTextArea] = PageElement("TEXTAREA");
    elements[kColour] = PageElement("INPUT", "COLOR");
    elements[kCheckbox] = PageElement("INPUT", "checkbox");
    elements[kEditable] = PageElement("DIV", "", false, true);
    elements[kEditableChild] = PageElement("SPAN", "", false, true, kEditable);
    elements[kFile] = PageElement("INPUT", "file");
    elements[kMultipleFile] = PageElement("INPUT", "file", true);
    elements[kEditableTextInput] = PageElement("INPUT", "text", false, true);
  }

  // The document has the focus throughout, so whether an element counts as focused depends on the
  // active element alone.
  Status EvaluateScript(const std::string& /*frame*/, const std::string& expression, bool /*await_promise*/,
                        std::unique_ptr<ostrel::Value>* result) override {
    if (expression != "document.hasFocus()") return Status(kUnknownError, "unexpected script");
    *result = std::make_unique<ostrel::Value>(true);
    return Status(kOk);
  }

  Status CallFunction(const std::string& /*frame*/, const std::string& function, const ostrel::ListValue& args,
                      std::unique_ptr<ostrel::Value>* result) override {
    if (function.find("document.activeElement || document.body") != std::string::npos) {
      *result = CreateElement(focused.empty() ? "body" : focused);
      return Status(kOk);
    }
    const std::string id = IdOf(args);
    const PageElement& element = elements.at(id);
    // Atoms are compared as whole text and most of the other scripts by a fragment. The first
    // match wins, so a new fragment must not also occur in a script that a later branch is meant
    // to answer.
    if (function == JoinAtom(kGetAttributeAtom)) {
      *result = Attribute(element, args[1].GetString());
    } else if (function == JoinAtom(kIsDisplayedAtom)) {
      *result = std::make_unique<ostrel::Value>(element.displayed);
    } else if (function == JoinAtom(kIsEnabledAtom)) {
      *result = std::make_unique<ostrel::Value>(element.enabled);
    } else if (function == "element => element.isContentEditable") {
      *result = std::make_unique<ostrel::Value>(element.content_editable);
    } else if (function.find("parentElement.isContentEditable") != std::string::npos) {
      // A string in place of the reference dictionary lets a test reach the driver's handling of a
      // malformed answer.
      if (!outermost_editable_answer) {
        *result = std::make_unique<ostrel::Value>("not a reference");
        return Status(kOk);
      }
      *result = CreateElement(element.editable_parent.empty() ? id : element.editable_parent);
    } else if (function.find("cannot focus element") != std::string::npos) {
      // The error comes before the model changes, so a refused focus leaves neither a log entry
      // nor a new active element.
      if (!element.focusable) return Status(kJavaScriptError, "cannot focus element");
      // Later active-element queries see this id, as they would after a real focus call.
      focused = id;
      log.push_back("focus " + id);
    } else if (function.find("setSelectionRange") != std::string::npos) {
      log.push_back("caret-to-value-end " + id);
    } else if (function.find("selectNodeContents") != std::string::npos) {
      log.push_back("caret-to-contents-end " + id);
    } else if (function == "(element, text) => element.value = text") {
      log.push_back("set-value " + id + " " + args[1].GetString());
    } else {
      return Status(kUnknownError, "unexpected function");
    }
    // Branches that only log leave the result unset. They get a null value here, so the caller has
    // an object to look at.
    if (!*result) *result = std::make_unique<ostrel::Value>();
    return Status(kOk);
  }

  // Each call replaces the stored events, so key_events holds the last batch only, while the log
  // gains one "keys" entry per call.
  Status DispatchKeyEvents(const std::vector<KeyEvent>& events, bool /*async_dispatch_events*/) override {
    log.push_back("keys");
    key_events = events;
    return Status(kOk);
  }

  // The append flag is recorded but not acted on: file_paths holds just the paths of the last
  // call.
  Status SetFileInputFiles(const std::string& /*frame*/, const ostrel::DictionaryValue& /*element*/,
                           const std::vector<ostrel::FilePath>& files, bool append) override {
    log.push_back("files");
    file_paths.clear();
    for (const ostrel::FilePath& file : files) file_paths.push_back(file.value());
    files_appended = append;
    return Status(kOk);
  }

  std::map<std::string, PageElement> elements;
  std::string focused;
  bool outermost_editable_answer = true;
  std::vector<std::string> log;
  std::vector<KeyEvent> key_events;
  std::vector<std::string> file_paths;
  bool files_appended = false;

 private:
  // Gives an empty id when the first argument is not a reference or uses the other dialect's key.
  static std::string IdOf(const ostrel::ListValue& args) {
    std::string id;
    const ostrel::DictionaryValue* reference = nullptr;
    if (args.GetDictionary(0, &reference)) reference->GetStringWithoutPathExpansion(GetElementKey(), &id);
    return id;
  }

  // The tag name is a property every element has. An absent type or an unset multiple answers
  // null, and a set multiple answers the string "true" rather than a boolean.
  static std::unique_ptr<ostrel::Value> Attribute(const PageElement& element, const std::string& name) {
    if (name == "tagName") return std::make_unique<ostrel::Value>(element.tag);
    if (name == "type" && !element.type.empty()) return std::make_unique<ostrel::Value>(element.type);
    if (name == "multiple" && element.multiple) return std::make_unique<ostrel::Value>("true");
    return std::make_unique<ostrel::Value>();
  }
};

// A browser on the driver's own machine.
class LocalBrowser : public StubBrowser {
 public:
  // The status alone carries the answer. The pointer is left unwritten, so code that uses this
  // fake must not read a desktop browser from it.
  Status GetAsDesktop(DesktopBrowser** /*desktop*/) override { return Status(kOk); }
};

class ElementTypingTest : public testing::Test {
 protected:
  // Element references and id checks look up the current session, so it is set before a test body
  // runs.
  ElementTypingTest() : session_("id", "host") {
    session_.browser = std::make_unique<LocalBrowser>();
    SetCurrentSession(&session_);
  }
  // This body runs before the members are destroyed, so the current-session pointer never refers
  // to a dead session.
  ~ElementTypingTest() override { SetCurrentSession(nullptr); }

  // A W3C session reads one string under "text", a legacy session a list of strings under "value".
  // Here that list has a single entry, so the same call works for both dialects.
  Status Type(const std::string& element_id, const std::string& text) {
    ostrel::DictionaryValue params;
    if (session_.w3c) {
      params.SetString("text", text);
    } else {
      auto keys = std::make_unique<ostrel::ListValue>();
      keys->AppendString(text);
      params.Set("value", std::move(keys));
    }
    return Type(element_id, params);
  }

  Status Type(const std::string& element_id, const ostrel::DictionaryValue& params) {
    std::unique_ptr<ostrel::Value> value;
    return ExecuteTypeElement(&session_, &page_, element_id, params, &value);
  }

  Session session_;
  TypingPage page_;
};

// Each case gives the element that has the focus beforehand and the exact log expected. The order
// matters: for an editable child the caret is placed before the region is focused, while for a
// plain text input it is moved after the focus.
TEST_F(ElementTypingTest, WhereTheKeysGo) {
  struct Case {
    const char* name;
    bool w3c;
    const char* element;
    const char* focused_before;
    std::vector<std::string> log;
  } cases[] = {
      {"unfocused text input: focus, caret to the end",
       false,
       kInput,
       "",
       {std::string("focus ") + kInput, std::string("caret-to-value-end ") + kInput, "keys"}},
      {"focused text input: the keys append where the caret is", false, kInput, kInput, {"keys"}},
      {"unfocused text area",
       false,
       kTextArea,
       "",
       {std::string("focus ") + kTextArea, std::string("caret-to-value-end ") + kTextArea, "keys"}},
      {"other inputs are focused even when they have the focus",
       false,
       kCheckbox,
       kCheckbox,
       {std::string("focus ") + kCheckbox, "keys"}},
      {"colour input in a W3C session: value assigned",
       true,
       kColour,
       "",
       {std::string("set-value ") + kColour + " #ff0000"}},
      {"colour input in a legacy session: typed", false, kColour, "", {std::string("focus ") + kColour, "keys"}},
      {"child of an unfocused editable region: caret after the child's contents, keys to the region",
       true,
       kEditableChild,
       "",
       {std::string("caret-to-contents-end ") + kEditableChild, std::string("focus ") + kEditable, "keys"}},
      {"child of a focused editable region: the caret stays",
       true,
       kEditableChild,
       kEditable,
       {std::string("focus ") + kEditable, "keys"}},
      {"editable text input that has the focus: typed where the caret is",
       true,
       kEditableTextInput,
       kEditableTextInput,
       {"keys"}},
      {"editable text input without the focus",
       true,
       kEditableTextInput,
       "",
       {std::string("caret-to-contents-end ") + kEditableTextInput, std::string("focus ") + kEditableTextInput,
        std::string("caret-to-value-end ") + kEditableTextInput, "keys"}},
  };
  // The cases share one page, which remembers focus and log entries. Both are reset in each round
  // so that the focus gained in one case does not decide the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    session_.w3c = c.w3c;
    page_.focused = c.focused_before;
    page_.log.clear();
    // The same text serves all the cases because the colour case needs a colour as its value.
    ASSERT_TRUE(Type(c.element, "#ff0000").IsOk());
    EXPECT_EQ(c.log, page_.log);
  }
}

TEST_F(ElementTypingTest, KeysAreTypedAndEveryModifierReleased) {
  session_.sticky_modifiers = kControlKeyModifierMask;  // left over from a legacy keys command
  // The literal is split after the escape because a hexadecimal escape takes in every hex digit
  // that follows it, and "b" is one.
  ASSERT_TRUE(Type(kInput,
                   "a\xee\x80\x88"
                   "b")
                  .IsOk());  // "a", Shift, "b"
  // Only the event type and key code are kept, so the text and modifiers of the events are not
  // compared.
  std::vector<std::pair<KeyEventType, int>> seen;
  for (const KeyEvent& event : page_.key_events) seen.emplace_back(event.type, event.key_code);
  // Codes 65 and 66 are A and B, 16 is Shift and 17 is Control. Shift goes down before B and comes
  // up after it, once the text has ended. Control comes up last without a key-down of its own,
  // because it was already held through sticky_modifiers.
  const std::vector<std::pair<KeyEventType, int>> expected = {
      {kRawKeyDownEventType, 65}, {kKeyUpEventType, 65}, {kRawKeyDownEventType, 16}, {kRawKeyDownEventType, 66},
      {kKeyUpEventType, 66},      {kKeyUpEventType, 16}, {kKeyUpEventType, 17}};
  EXPECT_EQ(expected, seen);
  // The released modifiers must also leave the session, or the next command would start with
  // Control held.
  EXPECT_EQ(0, session_.sticky_modifiers);
}

// Three different causes, two found by asking about the element and one by the focus script
// failing, must give the same code and message.
TEST_F(ElementTypingTest, ElementsThatCannotTakeTheFocusAreNotInteractable) {
  struct Case {
    const char* name;
    bool displayed;
    bool enabled;
    bool focusable;
  } cases[] = {
      {"hidden and unfocused", false, true, true},
      {"disabled", true, false, true},
      {"the focus does not land on it", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A reference into the page's map, so the changes outlast the round. Each case therefore sets
    // all three flags.
    PageElement& input = page_.elements[kInput];
    input.displayed = c.displayed;
    input.enabled = c.enabled;
    input.focusable = c.focusable;
    Status status = Type(kInput, "x");
    EXPECT_EQ(kElementNotInteractable, status.code());
    EXPECT_EQ("element not interactable", status.message());
    // Nothing clears key_events in this test, so an empty list shows that none of the cases so far
    // sent keys.
    EXPECT_TRUE(page_.key_events.empty());
  }
}

// Each dialect names its own parameter in the error. The empty log at the end shows that both were
// refused before an action reached the page.
TEST_F(ElementTypingTest, ParametersOfEachDialect) {
  ostrel::DictionaryValue number_text;
  number_text.SetInteger("text", 5);
  session_.w3c = true;
  EXPECT_EQ("invalid argument: 'text' must be a string", Type(kInput, number_text).message());
  ostrel::DictionaryValue string_value;
  string_value.SetString("value", "abc");
  session_.w3c = false;
  EXPECT_EQ("invalid argument: 'value' must be a list", Type(kInput, string_value).message());
  EXPECT_TRUE(page_.log.empty());
}

TEST_F(ElementTypingTest, EditableRegionWithoutAReference) {
  // The child is content editable, so the driver asks for its region and gets a plain string back.
  page_.outermost_editable_answer = false;
  Status status = Type(kEditableChild, "x");
  EXPECT_EQ(kUnknownError, status.code());
  EXPECT_EQ("unknown error: no element reference returned by script", status.message());
}

// Adds two files that exist on disk, since paths for a browser on the same machine are checked
// before they are set.
class FileInputTest : public ElementTypingTest {
 protected:
  FileInputTest() {
    // A constructor cannot use the ASSERT macros, which return from the function they stand in.
    EXPECT_TRUE(dir_.CreateUnique());
    first_ = dir_.GetPath().AppendASCII("first.txt").value();
    second_ = dir_.GetPath().AppendASCII("second.txt").value();
    EXPECT_TRUE(ostrel::WriteFile(ostrel::FilePath(first_), "1"));
    EXPECT_TRUE(ostrel::WriteFile(ostrel::FilePath(second_), "2"));
  }

  ostrel::OwnedTempDir dir_;
  std::string first_;
  std::string second_;
};

// Paths are separated by line feeds and white space around the text is dropped, so a space, the
// path, a tab and a carriage return give just the path. A multiple input appends to its files and
// a single one replaces them.
TEST_F(FileInputTest, FilesSet) {
  struct Case {
    const char* name;
    bool local;
    const char* element;
    std::string text;
    std::vector<std::string> files;
    bool append;
  } cases[] = {
      {"one file, white space trimmed", true, kFile, " " + first_ + "\t\r", {first_}, false},
      {"several files on a multiple input, appended",
       true,
       kMultipleFile,
       first_ + "\n" + second_,
       {first_, second_},
       true},
      {"a remote browser's paths are not looked for", false, kFile, "/no/such/file", {"/no/such/file"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The remote browser stays in the session for later rounds, so a local case placed after a
    // remote one would run with the wrong browser.
    if (!c.local) session_.browser = std::make_unique<StubBrowser>();
    page_.log.clear();
    ASSERT_TRUE(Type(c.element, c.text).IsOk());
    EXPECT_EQ(std::vector<std::string>{"files"}, page_.log);  // neither focus nor keys
    EXPECT_EQ(c.files, page_.file_paths);
    EXPECT_EQ(c.append, page_.files_appended);
  }
}

// The messages fix the order of the checks. A trailing line feed splits into the file and an empty
// path: with a local browser the empty path fails the existence check first, while a remote one
// skips that check and fails on the count of two.
TEST_F(FileInputTest, FilesRefused) {
  struct Case {
    const char* name;
    bool local;
    std::string text;
    std::string message;
  } cases[] = {
      {"two files on a single input", true, first_ + "\n" + second_,
       "invalid argument: the element can not hold multiple files"},
      {"a trailing line feed names an empty path", true, first_ + "\n", "invalid argument: File not found : "},
      {"which a remote browser counts as a second file", false, first_ + "\n",
       "invalid argument: the element can not hold multiple files"},
      {"a missing file", true, first_ + ".gone", "invalid argument: File not found : " + first_ + ".gone"},
      {"no path at all", true, "", "invalid argument: 'text' is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The browser is replaced in each round, so local and remote cases may come in any order here.
    session_.browser = c.local ? std::unique_ptr<Browser>(std::make_unique<LocalBrowser>())
                               : std::unique_ptr<Browser>(std::make_unique<StubBrowser>());
    EXPECT_EQ(c.message, Type(kFile, c.text).message());
    // The log is not cleared between cases, so this covers the earlier rounds as well.
    EXPECT_TRUE(page_.log.empty());
  }
}

// The first entry is a path that exists, so only the integer after it can cause the refusal. The
// list is not cut down to its valid entries.
TEST_F(FileInputTest, LegacyKeysMustAllBeStrings) {
  ostrel::DictionaryValue params;
  auto keys = std::make_unique<ostrel::ListValue>();
  keys->AppendString(first_);
  keys->AppendInteger(5);
  params.Set("value", std::move(keys));
  EXPECT_EQ("invalid argument: 'value' is invalid", Type(kFile, params).message());
}

// Without the strict flag a file input is set without being focused, as FilesSet shows. With it
// the input goes through the focusing step first.
TEST_F(FileInputTest, StrictInteractabilityRefusesAHiddenInputAndFocusesAShownOne) {
  session_.strict_file_interactability = true;
  page_.elements[kFile].displayed = false;
  Status status = Type(kFile, first_);
  // Typing keys into a hidden element gives kElementNotInteractable, but here the error code of
  // the focusing step comes through unchanged.
  EXPECT_EQ(kElementNotVisible, status.code());  // the focusing failure itself
  EXPECT_TRUE(page_.log.empty());

  page_.elements[kFile].displayed = true;
  ASSERT_TRUE(Type(kFile, first_).IsOk());
  // The focus comes before the files, so a failed focus leaves the input's files as they were.
  EXPECT_EQ((std::vector<std::string>{std::string("focus ") + kFile, "files"}), page_.log);
}

}  // namespace
