#pragma once
// The stand-in runtime's COM objects, built on the SDK's own interfaces: each answers
// QueryInterface for its interface and every earlier version of it.

#include <atomic>
#include <memory>
#include <string>

#include "standin/browser.hpp"

namespace kelvra::standin {

template <typename Most>
class Object : public Most {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || implements(iid)) {
      *out = static_cast<Most*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }

 protected:
  virtual ~Object() = default;
  virtual bool implements(REFIID iid) const = 0;

 private:
  std::atomic<ULONG> refs_{1};
};

// The environment of a started browser; its completion is the caller's to invoke.
ComPtr<ICoreWebView2Environment> make_environment(std::shared_ptr<Browser> browser);

// A new reference to `object` through one of its interfaces, without QueryInterface (which
// needs a __uuidof the SDK does not give MinGW-w64).
template <typename T, typename Interface>
HRESULT hand_out(const ComPtr<T>& object, Interface** out) {
  if (!out) return E_POINTER;
  *out = object.Get();
  if (*out) (*out)->AddRef();
  return S_OK;
}

HRESULT give(const std::wstring& text, LPWSTR* out);
HRESULT give(const std::string& utf8, LPWSTR* out);

}  // namespace kelvra::standin
