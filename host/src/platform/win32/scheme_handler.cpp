#include "platform/win32/scheme_handler.hpp"

#include <shlwapi.h>

#include <optional>
#include <string>
#include <utility>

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

// The reason phrase of the statuses an asset answer can have.
const wchar_t* reason_phrase(int status) {
  static constexpr std::pair<int, const wchar_t*> kPhrases[] = {
      {200, L"OK"},
      {204, L"No Content"},
      {206, L"Partial Content"},
      {304, L"Not Modified"},
      {400, L"Bad Request"},
      {403, L"Forbidden"},
      {404, L"Not Found"},
      {405, L"Method Not Allowed"},
      {416, L"Range Not Satisfiable"},
      {500, L"Internal Server Error"},
  };
  for (const auto& [code, phrase] : kPhrases)
    if (code == status) return phrase;
  return L"";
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
  if (FAILED(environment->CreateWebResourceResponse(
          stream.Get(), asset.status, reason_phrase(asset.status), headers.c_str(), &response)))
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
    ComPtr<ICoreWebView2WebResourceResponse> response;
    ComPtr<ICoreWebView2WebResourceRequest> request;
    std::optional<std::string> address;
    if (SUCCEEDED(args->get_Request(&request)))
      address = private_scheme_address(get_utf8([&](LPWSTR* out) { return request->get_Uri(out); }),
                                       config);
    // Served on the UI thread: the largest sound decompresses in about 14 ms.
    if (address)
      if (auto asset = assets.handle(*address))
        response = make_response(env.Get(), asset.value(), origin);
    // Whatever the filter let through and the assets do not answer (not even with the page)
    // fails here, rather than going on to the network.
    if (!response) env->CreateWebResourceResponse(nullptr, 404, reason_phrase(404), L"", &response);
    if (response) args->put_Response(response.Get());
    return S_OK;
  };
  EventRegistrationToken token;
  return view->add_WebResourceRequested(
      handler<ICoreWebView2WebResourceRequestedEventHandler>(on_request).Get(), &token);
}

}  // namespace kelvra::platform
