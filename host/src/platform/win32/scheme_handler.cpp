#include "platform/win32/scheme_handler.hpp"

#include <shlwapi.h>

#include <string>

#include "platform/win32/web_origin.hpp"

namespace kelvra::platform {
namespace {

bool ascii_iequals(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

// "Name: value" lines as CreateWebResourceResponse takes them.
std::wstring header_block(const assets::AssetResponse& asset, const std::string& origin) {
  std::string block;
  bool has_content_type = false;
  for (const auto& [name, value] : asset.headers) {
    // The handler names "<scheme>://localhost"; the page's origin here is the https one.
    const std::string& sent = ascii_iequals(name, "Access-Control-Allow-Origin") ? origin : value;
    has_content_type = has_content_type || ascii_iequals(name, "Content-Type");
    block += name + ": " + sent + "\r\n";
  }
  if (!has_content_type) block += "Content-Type: " + asset.content_type + "\r\n";
  return to_wide(block);
}

ComPtr<ICoreWebView2WebResourceResponse> make_response(ICoreWebView2Environment* environment,
                                                       const assets::AssetResponse& asset,
                                                       const std::string& origin) {
  // SHCreateMemStream copies the bytes; the stream owns its copy.
  ComPtr<IStream> stream;
  stream.Attach(SHCreateMemStream(asset.body.empty() ? nullptr : asset.body.data(),
                                  static_cast<UINT>(asset.body.size())));
  if (!stream) return nullptr;
  ComPtr<ICoreWebView2WebResourceResponse> response;
  const std::wstring headers = header_block(asset, origin);
  if (FAILED(environment->CreateWebResourceResponse(stream.Get(), asset.status, L"OK",
                                                    headers.c_str(), &response)))
    return nullptr;
  return response;
}

}  // namespace

HRESULT serve_private_origin(ICoreWebView2* view, ICoreWebView2Environment* environment,
                             const app::HostConfig& config, const assets::AssetHandler& assets) {
  const std::string origin = web_origin(config);
  const std::wstring filter = to_wide(origin + "/*");
  HRESULT result =
      view->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  if (FAILED(result)) return result;
  ComPtr<ICoreWebView2Environment> env(environment);
  auto on_request = [env, origin, &config, &assets](
                        ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(&request))) return S_OK;
    const std::string uri = get_utf8([&](LPWSTR* out) { return request->get_Uri(out); });
    const auto address = private_scheme_address(uri, config);
    if (!address) return S_OK;  // the filter's pattern is wider than the origin check
    // Served on the UI thread: the largest sound decompresses in about 14 ms.
    auto asset = assets.handle(*address);
    ComPtr<ICoreWebView2WebResourceResponse> response;
    if (asset) {
      response = make_response(env.Get(), asset.value(), origin);
    } else {
      // Not even the page: the request fails here rather than going on to the network.
      env->CreateWebResourceResponse(nullptr, 404, L"Not Found", L"", &response);
    }
    if (response) args->put_Response(response.Get());
    return S_OK;
  };
  EventRegistrationToken token;
  return view->add_WebResourceRequested(
      handler<ICoreWebView2WebResourceRequestedEventHandler>(on_request).Get(), &token);
}

}  // namespace kelvra::platform
