#pragma once
// The WebView2 SDK's own header (fetched at build time, windows/webview2.cmake), as MinGW-w64
// compiles it.

// clang-format off
#include <windows.h>
#include <objbase.h>
#include <WebView2.h>
// clang-format on

// MSVC finds an interface's GUID for __uuidof in the header's uuid attributes; MinGW-w64 looks
// it up in a template specialised per type, which the SDK does not provide. These tie the
// template to the IID_ constants the SDK's header defines, for the interfaces this code and its
// test double use (ComPtr::As, IID_PPV_ARGS and QueryInterface go through __uuidof).
#define KELVRA_WEBVIEW2_UUIDOF(type)           \
  extern "C++" {                               \
  template <>                                  \
  inline const GUID& __mingw_uuidof<type>() {  \
    return IID_##type;                         \
  }                                            \
  template <>                                  \
  inline const GUID& __mingw_uuidof<type*>() { \
    return IID_##type;                         \
  }                                            \
  }

KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2)
KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2_2)
KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2_3)
KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2_4)
KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2AcceleratorKeyPressedEventArgs)
KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2AcceleratorKeyPressedEventHandler)
KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler)
KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2Controller)
KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2Controller2)
KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2Controller3)
KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2Controller4)
KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler)
KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler)
KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2DownloadStartingEventArgs)
KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2DownloadStartingEventHandler)
KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2Environment)
KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2EnvironmentOptions)
KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2ExecuteScriptCompletedHandler)
KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2NavigationStartingEventArgs)
KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2NavigationStartingEventHandler)
KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2NewWindowRequestedEventArgs)
KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2NewWindowRequestedEventHandler)
KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2PermissionRequestedEventArgs)
KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2PermissionRequestedEventHandler)
KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2ProcessFailedEventArgs)
KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2ProcessFailedEventHandler)
KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2Settings)
KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2Settings2)
KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2Settings3)
KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2Settings4)
KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2Settings5)
KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2WebMessageReceivedEventArgs)
KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2WebMessageReceivedEventHandler)
KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2WebResourceRequest)
KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2WebResourceRequestedEventArgs)
KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2WebResourceRequestedEventHandler)
KELVRA_WEBVIEW2_UUIDOF(ICoreWebView2WebResourceResponse)

#undef KELVRA_WEBVIEW2_UUIDOF

namespace kelvra::platform {

// The loader's entry point, as WebView2Loader.dll exports it; the tests hand the shell a double
// of the runtime in its place.
using CreateEnvironment = decltype(&CreateCoreWebView2EnvironmentWithOptions);

}  // namespace kelvra::platform
