/*
 * Answers one request either by streaming from the IPFS gateway or by first resolving an eth or
 * crypto name through contract calls. The constructor picks mode_ and Start acts on it: a cached
 * name goes straight to the gateway, otherwise Call starts a fetcher that passes its answer to the
 * next step. An eth name takes two calls, resolver then content hash; a crypto name takes one that
 * returns six records. Resolution ends in SwitchToGateway, which calls Start again, in a
 * synthesized redirect, or in OnResolutionFailed.
 */
#include "velmoradriver/crypto_domain/crypto_domain_request_job.h"

#include <algorithm>
#include <array>
#include <climits>
#include <optional>

#include "ostrel/base/strings/string_number_conversions.h"
#include "ostrel/net/base/net_errors.h"
#include "ostrel/net/url_request/url_request_context.h"
#include "velmoradriver/crypto_domain/abi.h"
#include "velmoradriver/crypto_domain/crypto_domain_protocol_handler.h"

namespace url_request = ostrel::net::url_request;
using ostrel::net::ERR_INVALID_RESPONSE;
using ostrel::net::ERR_NAME_NOT_RESOLVED;
using ostrel::net::ERR_NOT_IMPLEMENTED;

namespace {

constexpr EthAddress kEnsRegistry = {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x2E, 0x07, 0x4E, 0xC6,
                                     0x9A, 0x0D, 0xFB, 0x29, 0x97, 0xBA, 0x6C, 0x7D, 0x2E, 0x1E};
constexpr EthAddress kCryptoRegistry = {0xA6, 0xE7, 0xCE, 0xF2, 0xED, 0xDE, 0xA6, 0x63, 0x52, 0xFD,
                                        0x68, 0xE5, 0x91, 0x5B, 0x60, 0xBD, 0xBB, 0x73, 0x09, 0xF5};
constexpr uint32_t kResolverSelector = 0x0178b8bf;
constexpr uint32_t kContentHashSelector = 0xbc1c58d1;
constexpr uint32_t kTtlSelector = 0x16a25cbd;
constexpr uint32_t kGetDataSelector = 0x91015f6b;

// The records of a "crypto" name, in the order they are asked for.
enum CryptoRecord { kDnsTtl, kPreferredProtocols, kIpfsHash, kIpfsHtml, kRedirectUrl, kRedirectDomain };
// Indexed by CryptoRecord, so the enum and this list must keep the same order.
constexpr const char* kCryptoRecordKeys[] = {
    "dns.ttl",         "browser.preferred_protocols", "dweb.ipfs.hash",
    "ipfs.html.value", "browser.redirect_url",        "ipfs.redirect_domain.value"};
constexpr uint64_t kIpfsNamespace = 0xe3;
constexpr ostrel::TimeDelta kDefaultLifetime = ostrel::TimeDelta::FromSeconds(300);

void AppendWord(std::vector<uint8_t>& data, uint64_t value) {
  data.insert(data.end(), 24, 0);
  for (int shift = 56; shift >= 0; shift -= 8) data.push_back(static_cast<uint8_t>(value >> shift));
}

// getData(string[] keys, uint256 token id) with the six record keys.
std::vector<uint8_t> CryptoRecordsArguments(const NameHash& name_hash) {
  constexpr size_t kKeys = std::size(kCryptoRecordKeys);
  std::vector<uint8_t> data;
  // The keys array starts 64 bytes in, after the two head words: this offset and the name hash.
  AppendWord(data, 64);
  data.insert(data.end(), name_hash.begin(), name_hash.end());
  AppendWord(data, kKeys);
  // Each key is a length word and one word of text.
  for (size_t i = 0; i < kKeys; ++i) AppendWord(data, 32 * kKeys + 64 * i);
  for (const char* key : kCryptoRecordKeys) {
    std::string_view text(key);
    AppendWord(data, text.size());
    data.insert(data.end(), text.begin(), text.end());
    // Pads the text to a full word; a key over 32 characters would make the subtraction wrap.
    data.insert(data.end(), 32 - text.size(), 0);
  }
  return data;
}

// Lower-case base32 without padding characters. Every full group of 5 bits gives a letter, and
// what is left at the end is filled up with zero bits. The byte 0x01 gives "a" from 00000 and then
// "e" from 00100.
std::string Base32(std::span<const uint8_t> bytes) {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz234567";
  std::string out;
  uint32_t buffer = 0;
  int bits = 0;
  for (uint8_t byte : bytes) {
    buffer = (buffer << 8) | byte;
    bits += 8;
    while (bits >= 5) {
      out += kAlphabet[(buffer >> (bits - 5)) & 31];
      bits -= 5;
    }
  }
  if (bits > 0) out += kAlphabet[(buffer << (5 - bits)) & 31];
  return out;
}

bool IsUnder(const std::string& host, std::string_view domain) {
  // The dot test keeps "beth" from counting as under "eth".
  return host == domain ||
         (host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.');
}

}  // namespace

CryptoDomainRequestJob::CryptoDomainRequestJob(url_request::URLRequest* request, CryptoDomainProtocolHandler* handler)
    : NetRequestJob(request), handler_(handler) {
  const ostrel::Url& url = request->url();
  // An ipns URL goes to the gateway even when its host ends in .eth or .crypto.
  if (!url.SchemeIs("ipns") && (IsUnder(url.host(), "eth") || IsUnder(url.host(), "crypto"))) {
    mode_ = IsUnder(url.host(), "eth") ? kEthName : kCryptoName;
    name_hash_ = EnsNameHash(url.host());
  } else {
    mode_ = kGateway;
    gateway_url_ =
        RewriteToGatewayUrl(request->context()->ipfs_gateway_host(), url.scheme(), url.host(), url.path(), url.query());
  }
}

CryptoDomainRequestJob::~CryptoDomainRequestJob() = default;

ostrel::Url CryptoDomainRequestJob::RewriteToGatewayUrl(std::string_view gateway_host, std::string_view scheme,
                                                        std::string_view host, std::string_view path,
                                                        std::string_view query) {
  // Scheme ipns, host "abc", path "/d" and query "x=1" end in "/ipns/abc/d?x=1"; any other scheme
  // is put under /ipfs/.
  std::string text = "https://" + std::string(gateway_host) + (scheme == "ipns" ? "/ipns/" : "/ipfs/") +
                     std::string(host) + std::string(path);
  if (!query.empty()) text += "?" + std::string(query);
  return ostrel::Url(text);
}

void CryptoDomainRequestJob::Start() {
  switch (mode_) {
    case kGateway:
      gateway_request_ = request()->context()->CreateRequest(gateway_url_, request()->priority(), this,
                                                             request()->traffic_annotation());
      gateway_request_->Start();
      return;
    case kEthName:
    case kCryptoName: {
      ResolvedNameCache::Key key{mode_ == kEthName ? ResolvedNameCache::kEthName : ResolvedNameCache::kCryptoName,
                                 name_hash_};
      if (const ResolvedNameCache::Entry* entry = handler_->cache().GetLive(key, handler_->Now())) {
        SwitchToGateway(entry->content_id);
      } else if (mode_ == kEthName) {
        Call(kResolverSelector, kEnsRegistry, name_hash_, &CryptoDomainRequestJob::OnEnsResolverResolved);
      } else {
        Call(kGetDataSelector, kCryptoRegistry, CryptoRecordsArguments(name_hash_),
             &CryptoDomainRequestJob::OnCryptoRecordsResolved);
      }
      return;
    }
    case kFailed:
      return;
  }
}

// Serves the job's own calls and the time-to-live query, whose fetcher goes to the handler because
// it may outlast this job.
std::unique_ptr<EthCallFetcher> CryptoDomainRequestJob::MakeFetcher(uint32_t selector, const EthAddress& contract,
                                                                    std::span<const uint8_t> arguments) const {
  return std::make_unique<EthCallFetcher>(handler_->provider_endpoint(), selector, contract, arguments,
                                          request()->context(), request()->priority(), request()->traffic_annotation());
}

void CryptoDomainRequestJob::Call(uint32_t selector, const EthAddress& contract, std::span<const uint8_t> arguments,
                                  void (CryptoDomainRequestJob::*on_result)(std::vector<uint8_t>)) {
  // Replacing the fetcher destroys the one whose answer is being handled,
  // which is done with it by then.
  fetcher_ = MakeFetcher(selector, contract, arguments);
  // The answer is moved into a parameter taken by value, so the receiving method still owns it
  // after a follow-up Call has replaced this fetcher.
  fetcher_->set_callbacks([this, on_result](std::vector<uint8_t> answer) { (this->*on_result)(std::move(answer)); },
                          [this](int net_error) { OnResolutionFailed(net_error); });
  fetcher_->Start();
}

void CryptoDomainRequestJob::OnEnsResolverResolved(std::vector<uint8_t> answer) {
  // An address sits in the last 20 bytes of the word, so the 12 before it must be zero.
  if (answer.size() != 32 || std::any_of(answer.begin(), answer.begin() + 12, [](uint8_t b) { return b != 0; }))
    return OnResolutionFailed(ERR_INVALID_RESPONSE);
  // A zero address is well formed but names no resolver, hence the different error.
  if (std::all_of(answer.begin(), answer.end(), [](uint8_t b) { return b == 0; }))
    return OnResolutionFailed(ERR_NAME_NOT_RESOLVED);
  EthAddress resolver;
  std::copy(answer.begin() + 12, answer.end(), resolver.begin());
  Call(kContentHashSelector, resolver, name_hash_, &CryptoDomainRequestJob::OnEnsContentHashResolved);
}

void CryptoDomainRequestJob::OnEnsContentHashResolved(std::vector<uint8_t> answer) {
  std::optional<std::span<const uint8_t>> value = DecodeAbiBytes(answer, 0);
  if (!value || value->empty()) return OnResolutionFailed(ERR_INVALID_RESPONSE);
  // The namespace: unsigned LEB128 of at most 9 bytes.
  uint64_t name_space = 0;
  size_t used = 0;
  bool more = true;
  // Each byte carries 7 bits, lowest first, and its top bit says that another follows. The bytes
  // e3 01 give 0x63 + 0x80 = 0xe3, the IPFS namespace. Nine bytes hold 63 bits, so the value fits
  // in 64.
  while (more) {
    if (used == value->size() || used == 9) return OnResolutionFailed(ERR_INVALID_RESPONSE);
    uint8_t byte = (*value)[used];
    name_space |= static_cast<uint64_t>(byte & 0x7f) << (7 * used);
    more = byte & 0x80;
    ++used;
  }
  if (name_space != kIpfsNamespace) return OnResolutionFailed(ERR_NOT_IMPLEMENTED);
  // What follows the namespace is the binary content id; "b" is the multibase prefix for
  // lower-case base32.
  std::string content_id = "b" + Base32(value->subspan(used));
  ResolvedNameCache::Key key{ResolvedNameCache::kEthName, name_hash_};
  // Another job may have resolved and cached the name while this one waited; a second time-to-live
  // query is then not needed.
  if (!handler_->cache().GetLive(key, handler_->Now()))
    handler_->CacheAndQueryTtl(name_hash_, content_id, MakeFetcher(kTtlSelector, kEnsRegistry, name_hash_));
  SwitchToGateway(content_id);
}

void CryptoDomainRequestJob::OnCryptoRecordsResolved(std::vector<uint8_t> answer) {
  // The third word of the answer holds the offset of the record array. With 96 there, the count is
  // at 96 and the element offsets start at 128, themselves counted from 128.
  std::optional<uint64_t> array = ReadAbiUint64(answer, 64);
  if (!array) return OnResolutionFailed(ERR_INVALID_RESPONSE);
  std::optional<uint64_t> count = ReadAbiUint64(answer, *array);
  if (!count) return OnResolutionFailed(ERR_INVALID_RESPONSE);
  if (*count == 0) return OnResolutionFailed(ERR_NAME_NOT_RESOLVED);
  if (*count != std::size(kCryptoRecordKeys)) return OnResolutionFailed(ERR_INVALID_RESPONSE);
  // The count word was read, so the elements start inside the answer.
  const uint64_t elements = *array + 32;
  std::string records[std::size(kCryptoRecordKeys)];
  for (size_t i = 0; i < std::size(records); ++i) {
    std::optional<std::span<const uint8_t>> record = DecodeAbiBytes(answer, elements + 32 * i, elements);
    if (!record) return OnResolutionFailed(ERR_INVALID_RESPONSE);
    records[i].assign(record->begin(), record->end());
  }
  int64_t seconds = 0;
  ostrel::TimeDelta lifetime =
      ostrel::StringToInt64(records[kDnsTtl], &seconds) ? ostrel::TimeDelta::FromSeconds(seconds) : kDefaultLifetime;
  // The appended text makes all three searches succeed, neighbouring tokens sharing a quote. With
  // an empty record the positions are ipfs 0, https 5 and http 11, so IPFS is the default;
  // ["https","ipfs"] puts https at 1 and ipfs at 9, so redirects come first.
  std::string preference = records[kPreferredProtocols] + "\"ipfs\"https\"http\"";
  size_t h = preference.find("\"http\"");
  size_t s = preference.find("\"https\"");
  size_t f = preference.find("\"ipfs\"");
  static constexpr CryptoRecord kRedirectFirst[] = {kRedirectUrl, kRedirectDomain, kIpfsHash, kIpfsHtml};
  static constexpr CryptoRecord kIpfsFirst[] = {kIpfsHash, kIpfsHtml, kRedirectUrl, kRedirectDomain};
  for (CryptoRecord record : (f > h || f > s) ? kRedirectFirst : kIpfsFirst) {
    const std::string& value = records[record];
    if (value.empty()) continue;
    if (record == kRedirectUrl || record == kRedirectDomain) {
      // The result can be ignored: it is false only for an empty location, ruled out above.
      StartInternalRedirect(value);
    } else {
      RedirectToIpfsRecord(value, lifetime);
    }
    return;
  }
  OnResolutionFailed(ERR_NAME_NOT_RESOLVED);
}

void CryptoDomainRequestJob::RedirectToIpfsRecord(const std::string& value, ostrel::TimeDelta lifetime) {
  handler_->cache().Put({ResolvedNameCache::kCryptoName, name_hash_}, value, handler_->Now(), lifetime);
  SwitchToGateway(value);
}

void CryptoDomainRequestJob::SwitchToGateway(const std::string& content_id) {
  const ostrel::Url& url = request()->url();
  gateway_url_ =
      RewriteToGatewayUrl(request()->context()->ipfs_gateway_host(), "ipfs", content_id, url.path(), url.query());
  // Set before Start, which in a name mode would look the name up again instead of opening the
  // gateway request.
  mode_ = kGateway;
  Start();
}

// Answers with headers made here and no body, leaving the client to follow the location. Returns
// false, having done nothing, only for an empty location; a refused one is reported as a failure
// and still gives true.
bool CryptoDomainRequestJob::StartInternalRedirect(const std::string& location) {
  if (location.empty()) return false;
  synthesized_time_ = ostrel::Time::Now();
  // A line break in the record would let its text add header lines of its own.
  if (location.size() >= static_cast<size_t>(INT_MAX) || location.find_first_of("\r\n") != std::string::npos) {
    OnResolutionFailed(ERR_INVALID_RESPONSE);
    return true;
  }
  std::string raw = "HTTP/1.1 307 Internal Redirect\nLocation: " + location + "\n";
  std::string origin;
  const url_request::HttpRequestHeaders& request_headers = request()->extra_request_headers();
  if (request_headers.GetHeader("Origin", &origin))
    raw += "\nAccess-Control-Allow-Origin: " + origin + "\nAccess-Control-Allow-Credentials: true";
  synthesized_headers_ = url_request::ParseRawResponseHeaders(raw);
  request()->net_log().AddEntry("URL_REQUEST_FAKE_RESPONSE_HEADERS_CREATED", raw);
  // This answer involves no network request, so the callback gets a request line composed from the
  // URL, such as GET /a?x=1 HTTP/1.1.
  if (request_headers_callback_) {
    url_request::HttpRawRequestHeaders sent;
    const ostrel::Url& url = request()->url();
    sent.request_line =
        request()->method() + " " + url.path() + (url.query().empty() ? "" : "?" + url.query()) + " HTTP/1.1\r\n";
    sent.headers = request_headers.headers();
    request_headers_callback_.Run(std::move(sent));
  }
  NotifyHeadersComplete();
  return true;
}

// The client gets the same error for every resolution failure; the precise one is kept for
// GetResponseInfo. Both fields are set first so that they are in place when the notification is
// handled.
void CryptoDomainRequestJob::OnResolutionFailed(int net_error) {
  mode_ = kFailed;
  resolution_error_ = net_error;
  NotifyStartError(ERR_NAME_NOT_RESOLVED);
}

void CryptoDomainRequestJob::OnResponseStarted(url_request::URLRequest* /*request*/, int net_error) {
  // Gateway errors pass through unchanged, unlike those of name resolution.
  if (net_error != ostrel::net::OK) return NotifyStartError(net_error);
  NotifyHeadersComplete();
}

void CryptoDomainRequestJob::OnReadCompleted(url_request::URLRequest* /*request*/, int bytes_read) {
  ReadRawDataComplete(bytes_read);
}

int CryptoDomainRequestJob::ReadRawData(std::shared_ptr<ostrel::net::IOBuffer> buf, int buf_size) {
  // Without a gateway request there is no body, and 0 ends the read.
  return gateway_request_ ? gateway_request_->Read(std::move(buf), buf_size) : 0;
}

void CryptoDomainRequestJob::GetResponseInfo(url_request::HttpResponseInfo* info) {
  // The mode alone is not enough: a plain gateway job has this mode before Start has made the
  // request.
  if (mode_ == kGateway && gateway_request_) {
    *info = gateway_request_->response_info();
  } else if (synthesized_headers_) {
    *info = url_request::HttpResponseInfo();
    info->headers = synthesized_headers_;
    info->request_time = synthesized_time_;
    info->response_time = synthesized_time_;
  } else {
    *info = url_request::HttpResponseInfo();
    info->resolve_error_info = {resolution_error_, false};
  }
}

bool CryptoDomainRequestJob::GetMimeType(std::string* mime_type) const {
  return mode_ == kGateway && gateway_request_ && gateway_request_->GetMimeType(mime_type);
}

url_request::LoadState CryptoDomainRequestJob::GetLoadState() const {
  if (gateway_request_) return gateway_request_->GetLoadState();
  // With no gateway request, redirect or failure yet, the name counts as still being resolved.
  return synthesized_headers_ || mode_ == kFailed ? url_request::LOAD_STATE_IDLE
                                                  : url_request::LOAD_STATE_RESOLVING_HOST;
}

void CryptoDomainRequestJob::SetRequestHeadersCallback(url_request::RequestHeadersCallback callback) {
  // Run by StartInternalRedirect, so it has to be set before resolution gets that far.
  request_headers_callback_ = std::move(callback);
}
