#include "standin/settings.hpp"

#include <cstring>

namespace kelvra::standin {

bool Settings::implements(REFIID iid) const {
  return iid == IID_ICoreWebView2Settings || iid == IID_ICoreWebView2Settings2 ||
         iid == IID_ICoreWebView2Settings3 || iid == IID_ICoreWebView2Settings4 ||
         iid == IID_ICoreWebView2Settings5 || iid == IID_ICoreWebView2Settings6 ||
         iid == IID_ICoreWebView2Settings7 || iid == IID_ICoreWebView2Settings8 ||
         iid == IID_ICoreWebView2Settings9;
}

void Settings::changed(const char* name) {
  if (std::strcmp(name, "IsScriptEnabled") == 0)
    browser_->command("Emulation.setScriptExecutionDisabled", {{"value", script_ == FALSE}}, true);
}

HRESULT Settings::get_UserAgent(LPWSTR* value) {
  if (!user_agent_.empty()) return give(user_agent_, value);
  // Until one is set, the browser's own.
  return give(browser_->user_agent(), value);
}

HRESULT Settings::put_UserAgent(LPCWSTR value) {
  if (!value) return E_POINTER;
  user_agent_ = value;
  browser_->command("Emulation.setUserAgentOverride", {{"userAgent", platform::to_utf8(value)}},
                    true);
  return S_OK;
}

HRESULT Settings::get_HiddenPdfToolbarItems(COREWEBVIEW2_PDF_TOOLBAR_ITEMS* value) {
  if (!value) return E_POINTER;
  *value = pdf_items_;
  return S_OK;
}

HRESULT Settings::put_HiddenPdfToolbarItems(COREWEBVIEW2_PDF_TOOLBAR_ITEMS value) {
  pdf_items_ = value;
  return S_OK;
}

}  // namespace kelvra::standin
