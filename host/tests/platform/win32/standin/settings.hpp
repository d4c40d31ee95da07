#pragma once
// ICoreWebView2Settings up to version 9. Every value is kept and read back; the ones the DevTools
// protocol can set are applied to the page (docs/windows.md lists the rest).

#include <memory>
#include <string>

#include "standin/objects.hpp"

namespace kelvra::standin {

class Settings final : public Object<ICoreWebView2Settings9> {
 public:
  explicit Settings(std::shared_ptr<Browser> browser) : browser_(std::move(browser)) {}

  bool web_messages_enabled() const { return web_messages_ != FALSE; }

#define KELVRA_STANDIN_FLAG(name, field)                       \
  HRESULT STDMETHODCALLTYPE get_##name(BOOL* value) override { \
    if (!value) return E_POINTER;                              \
    *value = field;                                            \
    return S_OK;                                               \
  }                                                            \
  HRESULT STDMETHODCALLTYPE put_##name(BOOL value) override {  \
    field = value ? TRUE : FALSE;                              \
    changed(#name);                                            \
    return S_OK;                                               \
  }
  KELVRA_STANDIN_FLAG(IsScriptEnabled, script_)
  KELVRA_STANDIN_FLAG(IsWebMessageEnabled, web_messages_)
  KELVRA_STANDIN_FLAG(AreDefaultScriptDialogsEnabled, script_dialogs_)
  KELVRA_STANDIN_FLAG(IsStatusBarEnabled, status_bar_)
  KELVRA_STANDIN_FLAG(AreDevToolsEnabled, dev_tools_)
  KELVRA_STANDIN_FLAG(AreDefaultContextMenusEnabled, context_menus_)
  KELVRA_STANDIN_FLAG(AreHostObjectsAllowed, host_objects_)
  KELVRA_STANDIN_FLAG(IsZoomControlEnabled, zoom_control_)
  KELVRA_STANDIN_FLAG(IsBuiltInErrorPageEnabled, error_page_)
  KELVRA_STANDIN_FLAG(AreBrowserAcceleratorKeysEnabled, accelerator_keys_)
  KELVRA_STANDIN_FLAG(IsPasswordAutosaveEnabled, password_autosave_)
  KELVRA_STANDIN_FLAG(IsGeneralAutofillEnabled, autofill_)
  KELVRA_STANDIN_FLAG(IsPinchZoomEnabled, pinch_zoom_)
  KELVRA_STANDIN_FLAG(IsSwipeNavigationEnabled, swipe_navigation_)
  KELVRA_STANDIN_FLAG(IsReputationCheckingRequired, reputation_checking_)
  KELVRA_STANDIN_FLAG(IsNonClientRegionSupportEnabled, non_client_region_)
#undef KELVRA_STANDIN_FLAG

  HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE
  get_HiddenPdfToolbarItems(COREWEBVIEW2_PDF_TOOLBAR_ITEMS* value) override;
  HRESULT STDMETHODCALLTYPE
  put_HiddenPdfToolbarItems(COREWEBVIEW2_PDF_TOOLBAR_ITEMS value) override;

 private:
  bool implements(REFIID iid) const override;
  void changed(const char* name);

  std::shared_ptr<Browser> browser_;
  // The runtime's defaults.
  BOOL script_ = TRUE, web_messages_ = TRUE, script_dialogs_ = TRUE, status_bar_ = TRUE,
       dev_tools_ = TRUE, context_menus_ = TRUE, host_objects_ = TRUE, zoom_control_ = TRUE,
       error_page_ = TRUE, accelerator_keys_ = TRUE, password_autosave_ = FALSE, autofill_ = TRUE,
       pinch_zoom_ = TRUE, swipe_navigation_ = TRUE, reputation_checking_ = TRUE,
       non_client_region_ = FALSE;
  std::wstring user_agent_;
  COREWEBVIEW2_PDF_TOOLBAR_ITEMS pdf_items_ = COREWEBVIEW2_PDF_TOOLBAR_ITEMS_NONE;
};

}  // namespace kelvra::standin
