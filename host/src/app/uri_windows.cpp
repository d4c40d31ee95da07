// clang-format off
#include <windows.h>
#include <oleauto.h>
#include <urlmon.h>
// clang-format on

#include <memory>
#include <string>

#include "app/uri.hpp"

namespace kelvra::app {
namespace {

// IUri is a COM object: its reference is given back with Release, never with delete.
struct ReleaseUri {
  void operator()(IUri* uri) const { uri->Release(); }
};

// Converts in two calls, the first of which only measures. Invalid UTF-8 makes that call fail and
// gives an empty result. Empty input returns early because MultiByteToWideChar treats a length of
// 0 as an error.
std::wstring wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                       static_cast<int>(utf8.size()), nullptr, 0);
  if (size <= 0) return {};
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                      out.data(), size);
  return out;
}

// A BSTR carries its own length, so passing it keeps the terminator out of the count and of the
// result. Null gives an empty string.
std::string narrow(BSTR text) {
  if (!text) return {};
  const int length = static_cast<int>(SysStringLen(text));
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  // A size of 0 means empty text or a failed conversion; both give an empty string.
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
  return out;
}

// One string property; empty when the address has none.
std::string property(IUri* uri, HRESULT (STDMETHODCALLTYPE IUri::*get)(BSTR*)) {
  BSTR value = nullptr;
  const HRESULT result = (uri->*get)(&value);
  std::string out = SUCCEEDED(result) ? narrow(value) : std::string();
  SysFreeString(value);
  return out;
}

}  // namespace

std::optional<UriAuthority> parse_uri_authority(std::string_view uri) {
  const std::wstring text = wide(uri);
  // Text that is empty or not UTF-8 is no address.
  if (text.empty()) return std::nullopt;
  IUri* raw = nullptr;
  // The flag asks for the address to be kept as written instead of normalised.
  if (FAILED(CreateUri(text.c_str(), Uri_CREATE_NO_CANONICALIZE, 0, &raw)) || !raw) {
    return std::nullopt;
  }
  // From here on each return releases the reference.
  const std::unique_ptr<IUri, ReleaseUri> parsed(raw);
  // One bit for each part that is present; the port and user flags below are read from it without
  // fetching the parts themselves.
  DWORD present = 0;
  if (FAILED(parsed->GetProperties(&present))) return std::nullopt;
  const std::string scheme = property(parsed.get(), &IUri::GetSchemeName);
  // An address without a scheme is not absolute.
  if (scheme.empty()) return std::nullopt;
  return UriAuthority{.scheme = scheme,
                      .host = property(parsed.get(), &IUri::GetHost),
                      .has_port = (present & Uri_HAS_PORT) != 0,
                      .has_userinfo = (present & Uri_HAS_USER_INFO) != 0};
}

}  // namespace kelvra::app
