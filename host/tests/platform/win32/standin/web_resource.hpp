#pragma once
// Requests paused by the DevTools Fetch domain, as WebView2's WebResourceRequested sees them,
// and the responses the shell answers them with.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "standin/objects.hpp"

namespace kelvra::standin {

using Headers = std::vector<std::pair<std::string, std::string>>;

class RequestHeaders final : public Object<ICoreWebView2HttpRequestHeaders> {
 public:
  explicit RequestHeaders(Headers headers) : headers_(std::move(headers)) {}
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name,
                                       ICoreWebView2HttpHeadersCollectionIterator** value) override;
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) override;
  HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR name, LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR name) override;
  HRESULT STDMETHODCALLTYPE
  GetIterator(ICoreWebView2HttpHeadersCollectionIterator** value) override;
  const Headers& headers() const { return headers_; }

 private:
  bool implements(REFIID iid) const override { return iid == IID_ICoreWebView2HttpRequestHeaders; }
  Headers headers_;
};

class ResponseHeaders final : public Object<ICoreWebView2HttpResponseHeaders> {
 public:
  explicit ResponseHeaders(Headers headers) : headers_(std::move(headers)) {}
  HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR name, LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) override;
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name,
                                       ICoreWebView2HttpHeadersCollectionIterator** value) override;
  HRESULT STDMETHODCALLTYPE
  GetIterator(ICoreWebView2HttpHeadersCollectionIterator** value) override;
  const Headers& headers() const { return headers_; }

 private:
  bool implements(REFIID iid) const override { return iid == IID_ICoreWebView2HttpResponseHeaders; }
  Headers headers_;
};

class Response final : public Object<ICoreWebView2WebResourceResponse> {
 public:
  Response(IStream* content, int status, std::wstring reason, Headers headers);
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override;
  HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override;
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders** headers) override;
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override;
  HRESULT STDMETHODCALLTYPE put_StatusCode(int status) override;
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reason) override;
  HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reason) override;

  // Fetch.fulfillRequest's parameters for it.
  Json fulfilment(const std::string& request_id) const;

 private:
  bool implements(REFIID iid) const override { return iid == IID_ICoreWebView2WebResourceResponse; }
  ComPtr<IStream> content_;
  int status_;
  std::wstring reason_;
  ComPtr<ResponseHeaders> headers_;
};

class Request final : public Object<ICoreWebView2WebResourceRequest> {
 public:
  Request(std::string uri, std::string method, Headers headers, std::string body);
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR uri) override;
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override;
  HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR method) override;
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override;
  HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override;
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override;

 private:
  bool implements(REFIID iid) const override { return iid == IID_ICoreWebView2WebResourceRequest; }
  std::string uri_;
  std::string method_;
  std::string body_;
  ComPtr<RequestHeaders> headers_;
};

// A deferral: `complete` runs at the first Complete().
class Deferral final : public Object<ICoreWebView2Deferral> {
 public:
  explicit Deferral(std::function<void()> complete) : complete_(std::move(complete)) {}
  HRESULT STDMETHODCALLTYPE Complete() override;

 private:
  bool implements(REFIID iid) const override { return iid == IID_ICoreWebView2Deferral; }
  std::function<void()> complete_;
};

// Counts the deferrals handed out; `done` runs once the handlers returned and every deferral is
// complete.
class Deferrals : public std::enable_shared_from_this<Deferrals> {
 public:
  explicit Deferrals(std::function<void()> done) : done_(std::move(done)) {}
  ComPtr<ICoreWebView2Deferral> take();
  void handlers_returned();

 private:
  void settle();
  std::function<void()> done_;
  int open_ = 1;  // the handlers themselves
};

class ResourceArgs final : public Object<ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  ResourceArgs(ComPtr<Request> request, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
               std::shared_ptr<Deferrals> deferrals)
      : request_(std::move(request)), context_(context), deferrals_(std::move(deferrals)) {}
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override;
  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override;
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override;
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override;
  HRESULT STDMETHODCALLTYPE
  get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override;

  Response* response() const { return response_.Get(); }

 private:
  bool implements(REFIID iid) const override {
    return iid == IID_ICoreWebView2WebResourceRequestedEventArgs;
  }
  ComPtr<Request> request_;
  ComPtr<Response> response_;
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context_;
  std::shared_ptr<Deferrals> deferrals_;
};

// "Name: value" lines, as CreateWebResourceResponse takes them.
Headers parse_header_block(const std::string& block);
// Fetch's request.headers object.
Headers headers_of(const Json& object);
// The resource context of Fetch's resourceType.
COREWEBVIEW2_WEB_RESOURCE_CONTEXT context_of(const std::string& resource_type);
// WebView2's filter match: `*` stands for any run of characters.
bool wildcard_match(const std::string& pattern, const std::string& text);

}  // namespace kelvra::standin
