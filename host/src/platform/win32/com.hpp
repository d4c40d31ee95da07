#pragma once
// Small COM helpers for the WebView2 glue: owning pointers, objects of our own that implement
// SDK interfaces, completion and event handlers from lambdas, and the runtime's strings.

#include <wrl/client.h>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/win32/webview2.hpp"

namespace kelvra::platform {

template <typename T>
using ComPtr = Microsoft::WRL::ComPtr<T>;

// The reference count and QueryInterface of an object implementing `Interfaces`; created with
// a count of one and deleted at the last Release.
template <typename First, typename... Rest>
class ComObject : public First, public Rest... {
 public:
  ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == __uuidof(First)) {
      *out = static_cast<First*>(this);
    } else {
      static_cast<void>(
          ((iid == __uuidof(Rest) ? (*out = static_cast<Rest*>(this), true) : false) || ...));
    }
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }

 protected:
  virtual ~ComObject() = default;

 private:
  std::atomic<ULONG> refs_{1};
};

// A new `T`, owned by the pointer.
template <typename T, typename... Args>
ComPtr<T> make_com(Args&&... args) {
  ComPtr<T> object;
  object.Attach(new T(std::forward<Args>(args)...));
  return object;
}

template <typename Interface, typename Invoke = decltype(&Interface::Invoke)>
class Handler;

// A handler interface's Invoke as a function. Nothing thrown inside unwinds into the runtime:
// an exception becomes E_FAIL.
template <typename Interface, typename... Args>
class Handler<Interface, HRESULT (Interface::*)(Args...)> final : public ComObject<Interface> {
 public:
  using Function = std::function<HRESULT(Args...)>;
  explicit Handler(Function function) : function_(std::move(function)) {}
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    try {
      return function_(args...);
    } catch (...) {
      return E_FAIL;
    }
  }

 private:
  Function function_;
};

template <typename Interface, typename F>
ComPtr<Interface> handler(F&& function) {
  ComPtr<Interface> object;
  object.Attach(new Handler<Interface>(std::forward<F>(function)));
  return object;
}

// A string the runtime allocated with CoTaskMemAlloc, freed with it.
struct CoTaskMemFreer {
  void operator()(wchar_t* text) const { CoTaskMemFree(text); }
};
using CoString = std::unique_ptr<wchar_t, CoTaskMemFreer>;

// A copy of `text` in CoTaskMemAlloc'd memory, as the runtime's getters hand out.
LPWSTR co_string(std::wstring_view text);

// UTF-16 of the runtime to and from the UTF-8 of the rest of the host. Text that is not valid
// UTF-8 or UTF-16 has its bad sequences replaced.
std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view wide);

// What a string getter gave, as UTF-8; empty when it failed.
template <typename Getter>
std::string get_utf8(Getter&& getter) {
  LPWSTR raw = nullptr;
  const HRESULT result = getter(&raw);
  const CoString owned(raw);
  if (FAILED(result) || !owned) return {};
  return to_utf8(owned.get());
}

}  // namespace kelvra::platform
