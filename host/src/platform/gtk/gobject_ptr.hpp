#pragma once
// Owning pointers for GLib, GObject and WebKit handles: every reference the platform code holds is
// released by one of these, never by a hand-written unref.

#include <glib-object.h>

#include <memory>

namespace kelvra::platform {

// Calls `release` on a non-null handle.
template <auto release>
struct Releaser {
  template <typename T>
  void operator()(T* handle) const {
    if (handle) release(handle);
  }
};

// `T*` owned with `release` (g_bytes_unref, webkit_user_script_unref, …).
template <typename T, auto release>
using GPtr = std::unique_ptr<T, Releaser<release>>;

template <typename T>
using GObjectPtr = GPtr<T, g_object_unref>;
using GErrorPtr = GPtr<GError, g_error_free>;
using GBytesPtr = GPtr<GBytes, g_bytes_unref>;
using GVariantPtr = GPtr<GVariant, g_variant_unref>;
using GListPtr = GPtr<GList, g_list_free>;  // the list's links only, not what they point at
using GCharPtr = GPtr<gchar, g_free>;

// Hands a GLib call its GError** and takes ownership of what the call sets, once the full
// expression ends: `if (!g_do(…, out_error(error))) use(error->message);`.
class ErrorOut {
 public:
  explicit ErrorOut(GErrorPtr& owner) : owner_(owner) {}
  ~ErrorOut() {
    if (raw_) owner_.reset(raw_);
  }
  ErrorOut(const ErrorOut&) = delete;
  ErrorOut& operator=(const ErrorOut&) = delete;
  operator GError**() { return &raw_; }

 private:
  GErrorPtr& owner_;
  GError* raw_ = nullptr;
};

inline ErrorOut out_error(GErrorPtr& owner) { return ErrorOut(owner); }

}  // namespace kelvra::platform
