#include "standin/web_resource.hpp"

#include <shlwapi.h>

#include <algorithm>

namespace kelvra::standin {
namespace {

using platform::to_utf8;

bool same_name(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

const std::string* find_header(const Headers& headers, const std::string& name) {
  for (const auto& [key, value] : headers)
    if (same_name(key, name)) return &value;
  return nullptr;
}

HRESULT header_value(const Headers& headers, LPCWSTR name, LPWSTR* value) {
  if (!name || !value) return E_POINTER;
  *value = nullptr;
  const std::string* found = find_header(headers, to_utf8(name));
  // As the runtime answers for a header the message does not carry.
  if (!found) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  return give(*found, value);
}

HRESULT has_header(const Headers& headers, LPCWSTR name, BOOL* value) {
  if (!name || !value) return E_POINTER;
  *value = find_header(headers, to_utf8(name)) ? TRUE : FALSE;
  return S_OK;
}

std::string read_all(IStream* stream) {
  std::string bytes;
  if (!stream) return bytes;
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  char buffer[65536];
  ULONG got = 0;
  while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &got)) && got > 0) bytes.append(buffer, got);
  return bytes;
}

}  // namespace

Headers parse_header_block(const std::string& block) {
  Headers headers;
  std::size_t at = 0;
  while (at < block.size()) {
    std::size_t end = block.find('\n', at);
    if (end == std::string::npos) end = block.size();
    std::string line = block.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos && colon > 0) {
      std::size_t value = colon + 1;
      while (value < line.size() && line[value] == ' ') ++value;
      headers.emplace_back(line.substr(0, colon), line.substr(value));
    }
    at = end + 1;
  }
  return headers;
}

Headers headers_of(const Json& object) {
  Headers headers;
  if (!object.is_object()) return headers;
  for (const auto& [name, value] : object.items())
    if (value.is_string()) headers.emplace_back(name, value.get<std::string>());
  return headers;
}

COREWEBVIEW2_WEB_RESOURCE_CONTEXT context_of(const std::string& type) {
  static const std::pair<const char*, COREWEBVIEW2_WEB_RESOURCE_CONTEXT> kContexts[] = {
      {"Document", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT},
      {"Stylesheet", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_STYLESHEET},
      {"Image", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE},
      {"Media", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_MEDIA},
      {"Font", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FONT},
      {"Script", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT},
      {"XHR", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_XML_HTTP_REQUEST},
      {"Fetch", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH},
      {"TextTrack", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_TEXT_TRACK},
      {"EventSource", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_EVENT_SOURCE},
      {"WebSocket", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_WEBSOCKET},
      {"Manifest", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_MANIFEST},
      {"SignedExchange", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SIGNED_EXCHANGE},
      {"Ping", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_PING},
      {"CSPViolationReport", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_CSP_VIOLATION_REPORT},
  };
  for (const auto& [name, context] : kContexts)
    if (type == name) return context;
  return COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER;
}

bool wildcard_match(const std::string& pattern, const std::string& text) {
  // Greedy matching with one backtrack point, enough for `*` alone.
  std::size_t p = 0, t = 0, star = std::string::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

HRESULT RequestHeaders::GetHeader(LPCWSTR name, LPWSTR* value) {
  return header_value(headers_, name, value);
}
HRESULT RequestHeaders::GetHeaders(LPCWSTR, ICoreWebView2HttpHeadersCollectionIterator**) {
  return E_NOTIMPL;
}
HRESULT RequestHeaders::Contains(LPCWSTR name, BOOL* value) {
  return has_header(headers_, name, value);
}
// Fetch continues a request with the headers it paused with; changing them would need
// continueRequest's headers, which nothing here asks for.
HRESULT RequestHeaders::SetHeader(LPCWSTR, LPCWSTR) { return E_NOTIMPL; }
HRESULT RequestHeaders::RemoveHeader(LPCWSTR) { return E_NOTIMPL; }
HRESULT RequestHeaders::GetIterator(ICoreWebView2HttpHeadersCollectionIterator**) {
  return E_NOTIMPL;
}

HRESULT ResponseHeaders::AppendHeader(LPCWSTR name, LPCWSTR value) {
  if (!name || !value) return E_POINTER;
  headers_.emplace_back(to_utf8(name), to_utf8(value));
  return S_OK;
}
HRESULT ResponseHeaders::Contains(LPCWSTR name, BOOL* value) {
  return has_header(headers_, name, value);
}
HRESULT ResponseHeaders::GetHeader(LPCWSTR name, LPWSTR* value) {
  return header_value(headers_, name, value);
}
HRESULT ResponseHeaders::GetHeaders(LPCWSTR, ICoreWebView2HttpHeadersCollectionIterator**) {
  return E_NOTIMPL;
}
HRESULT ResponseHeaders::GetIterator(ICoreWebView2HttpHeadersCollectionIterator**) {
  return E_NOTIMPL;
}

Response::Response(IStream* content, int status, std::wstring reason, Headers headers)
    : content_(content),
      status_(status),
      reason_(std::move(reason)),
      headers_(platform::make_com<ResponseHeaders>(std::move(headers))) {}

HRESULT Response::get_Content(IStream** content) {
  if (!content) return E_POINTER;
  return content_.CopyTo(content);
}
HRESULT Response::put_Content(IStream* content) {
  content_ = content;
  return S_OK;
}
HRESULT Response::get_Headers(ICoreWebView2HttpResponseHeaders** headers) {
  if (!headers) return E_POINTER;
  return hand_out(headers_, headers);
}
HRESULT Response::get_StatusCode(int* status) {
  if (!status) return E_POINTER;
  *status = status_;
  return S_OK;
}
HRESULT Response::put_StatusCode(int status) {
  status_ = status;
  return S_OK;
}
HRESULT Response::get_ReasonPhrase(LPWSTR* reason) { return give(reason_, reason); }
HRESULT Response::put_ReasonPhrase(LPCWSTR reason) {
  reason_ = reason ? reason : L"";
  return S_OK;
}

Json Response::fulfilment(const std::string& request_id) const {
  Json headers = Json::array();
  for (const auto& [name, value] : headers_->headers())
    headers.push_back({{"name", name}, {"value", value}});
  Json params = {{"requestId", request_id},
                 {"responseCode", status_},
                 {"responseHeaders", std::move(headers)},
                 {"body", base64(read_all(content_.Get()))}};
  if (!reason_.empty()) params["responsePhrase"] = to_utf8(reason_);
  return params;
}

Request::Request(std::string uri, std::string method, Headers headers, std::string body)
    : uri_(std::move(uri)),
      method_(std::move(method)),
      body_(std::move(body)),
      headers_(platform::make_com<RequestHeaders>(std::move(headers))) {}

HRESULT Request::get_Uri(LPWSTR* uri) { return give(uri_, uri); }
// A paused request goes on as Chromium sent it (see RequestHeaders::SetHeader).
HRESULT Request::put_Uri(LPCWSTR) { return E_NOTIMPL; }
HRESULT Request::get_Method(LPWSTR* method) { return give(method_, method); }
HRESULT Request::put_Method(LPCWSTR) { return E_NOTIMPL; }
HRESULT Request::get_Content(IStream** content) {
  if (!content) return E_POINTER;
  *content = body_.empty() ? nullptr
                           : SHCreateMemStream(reinterpret_cast<const BYTE*>(body_.data()),
                                               static_cast<UINT>(body_.size()));
  return S_OK;
}
HRESULT Request::put_Content(IStream*) { return E_NOTIMPL; }
HRESULT Request::get_Headers(ICoreWebView2HttpRequestHeaders** headers) {
  if (!headers) return E_POINTER;
  return hand_out(headers_, headers);
}

HRESULT Deferral::Complete() {
  if (!complete_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  auto complete = std::move(complete_);
  complete_ = nullptr;
  complete();
  return S_OK;
}

ComPtr<ICoreWebView2Deferral> Deferrals::take() {
  ++open_;
  // The deferral keeps the count alive; a shell that drops one without completing it leaves
  // the request paused, as the runtime does.
  ComPtr<ICoreWebView2Deferral> deferral;
  deferral.Attach(new Deferral([self = shared_from_this()] { self->settle(); }));
  return deferral;
}

void Deferrals::handlers_returned() { settle(); }

void Deferrals::settle() {
  if (--open_ == 0 && done_) {
    auto done = std::move(done_);
    done_ = nullptr;
    done();
  }
}

HRESULT ResourceArgs::get_Request(ICoreWebView2WebResourceRequest** request) {
  if (!request) return E_POINTER;
  return hand_out(request_, request);
}
HRESULT ResourceArgs::get_Response(ICoreWebView2WebResourceResponse** response) {
  if (!response) return E_POINTER;
  return hand_out(response_, response);
}
HRESULT ResourceArgs::put_Response(ICoreWebView2WebResourceResponse* response) {
  if (!response) {
    response_.Reset();
    return S_OK;
  }
  // Only a response of this environment's CreateWebResourceResponse can be sent.
  auto* ours = dynamic_cast<Response*>(response);
  if (!ours) return E_INVALIDARG;
  response_ = ours;
  return S_OK;
}
HRESULT ResourceArgs::GetDeferral(ICoreWebView2Deferral** deferral) {
  if (!deferral) return E_POINTER;
  *deferral = deferrals_->take().Detach();
  return S_OK;
}
HRESULT ResourceArgs::get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) {
  if (!context) return E_POINTER;
  *context = context_;
  return S_OK;
}

}  // namespace kelvra::standin
