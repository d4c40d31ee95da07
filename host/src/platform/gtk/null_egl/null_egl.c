/* An EGL vendor for libglvnd that has one display and nothing to draw with: the display
 * initialises and offers no configs, so no context or surface can ever be made. Where the host
 * draws every page on the CPU (no GPU), the host and its web processes are given this vendor
 * instead of Mesa's, which would otherwise map its software rasteriser and LLVM (~50 MiB a
 * process) just to answer WebKit's start-up questions.
 *
 * Built with KELVRA_NULL_EGL_FAILS, the display refuses to initialise, as a driver that WebKit
 * cannot live with would: the host's fallback is tested with that build. */

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <glvnd/libeglabi.h>
#include <string.h>

static const __EGLapiExports* exports;
static char the_display;
#define DISPLAY ((EGLDisplay)&the_display)

static __thread EGLint last_error = EGL_SUCCESS;

static EGLBoolean fail_with(EGLint error) {
  last_error = error;
  if (exports) exports->setEGLError(error);
  return EGL_FALSE;
}

static EGLBoolean succeed(void) {
  last_error = EGL_SUCCESS;
  return EGL_TRUE;
}

static EGLBoolean ours(EGLDisplay dpy) { return dpy == DISPLAY; }

static EGLDisplay get_platform_display(EGLenum platform, void* native, const EGLAttrib* attribs) {
  (void)native;
  (void)attribs;
  /* A device display would need a device of ours, which there is none of. */
  if (platform == EGL_PLATFORM_DEVICE_EXT) return EGL_NO_DISPLAY;
  return DISPLAY;
}

static EGLBoolean get_supports_api(EGLenum api) {
  return api == EGL_OPENGL_ES_API || api == EGL_OPENGL_API;
}

static const char* get_vendor_string(int name) {
  if (name == __EGL_VENDOR_STRING_PLATFORM_EXTENSIONS)
    return "EGL_EXT_platform_base EGL_KHR_platform_x11 EGL_EXT_platform_x11 "
           "EGL_KHR_platform_wayland EGL_EXT_platform_wayland EGL_KHR_platform_gbm "
           "EGL_MESA_platform_gbm EGL_MESA_platform_surfaceless";
  return NULL;
}

static EGLBoolean EGLAPIENTRY initialize(EGLDisplay dpy, EGLint* major, EGLint* minor) {
  if (!ours(dpy)) return fail_with(EGL_BAD_DISPLAY);
#ifdef KELVRA_NULL_EGL_FAILS
  (void)major;
  (void)minor;
  return fail_with(EGL_NOT_INITIALIZED);
#else
  if (major) *major = 1;
  if (minor) *minor = 5;
  return succeed();
#endif
}

static EGLBoolean EGLAPIENTRY terminate(EGLDisplay dpy) {
  return ours(dpy) ? succeed() : fail_with(EGL_BAD_DISPLAY);
}

static const char* EGLAPIENTRY query_string(EGLDisplay dpy, EGLint name) {
  if (dpy == EGL_NO_DISPLAY) {
    if (name == EGL_EXTENSIONS) return get_vendor_string(__EGL_VENDOR_STRING_PLATFORM_EXTENSIONS);
    fail_with(EGL_BAD_DISPLAY);
    return NULL;
  }
  if (!ours(dpy)) {
    fail_with(EGL_BAD_DISPLAY);
    return NULL;
  }
  last_error = EGL_SUCCESS;
  switch (name) {
    case EGL_VENDOR:
      return "Kelvra (no GL)";
    case EGL_VERSION:
      return "1.5 Kelvra";
    case EGL_EXTENSIONS:
      return "";
    case EGL_CLIENT_APIS:
      return "OpenGL OpenGL_ES";
    default:
      fail_with(EGL_BAD_PARAMETER);
      return NULL;
  }
}

static EGLBoolean EGLAPIENTRY get_configs(EGLDisplay dpy, EGLConfig* configs, EGLint size,
                                          EGLint* count) {
  (void)configs;
  (void)size;
  if (!ours(dpy)) return fail_with(EGL_BAD_DISPLAY);
  if (!count) return fail_with(EGL_BAD_PARAMETER);
  *count = 0;
  return succeed();
}

static EGLBoolean EGLAPIENTRY choose_config(EGLDisplay dpy, const EGLint* attribs,
                                            EGLConfig* configs, EGLint size, EGLint* count) {
  (void)attribs;
  return get_configs(dpy, configs, size, count);
}

static EGLBoolean EGLAPIENTRY get_config_attrib(EGLDisplay dpy, EGLConfig config, EGLint name,
                                                EGLint* value) {
  (void)config;
  (void)name;
  (void)value;
  return fail_with(ours(dpy) ? EGL_BAD_CONFIG : EGL_BAD_DISPLAY);
}

static EGLContext EGLAPIENTRY create_context(EGLDisplay dpy, EGLConfig config, EGLContext share,
                                             const EGLint* attribs) {
  (void)config;
  (void)share;
  (void)attribs;
  fail_with(ours(dpy) ? EGL_BAD_CONFIG : EGL_BAD_DISPLAY);
  return EGL_NO_CONTEXT;
}

static EGLSurface no_surface(EGLDisplay dpy) {
  fail_with(ours(dpy) ? EGL_BAD_CONFIG : EGL_BAD_DISPLAY);
  return EGL_NO_SURFACE;
}

static EGLSurface EGLAPIENTRY create_window_surface(EGLDisplay dpy, EGLConfig config,
                                                    EGLNativeWindowType window,
                                                    const EGLint* attribs) {
  (void)config;
  (void)window;
  (void)attribs;
  return no_surface(dpy);
}

static EGLSurface EGLAPIENTRY create_pbuffer_surface(EGLDisplay dpy, EGLConfig config,
                                                     const EGLint* attribs) {
  (void)config;
  (void)attribs;
  return no_surface(dpy);
}

static EGLSurface EGLAPIENTRY create_pixmap_surface(EGLDisplay dpy, EGLConfig config,
                                                    EGLNativePixmapType pixmap,
                                                    const EGLint* attribs) {
  (void)config;
  (void)pixmap;
  (void)attribs;
  return no_surface(dpy);
}

static EGLSurface EGLAPIENTRY create_pbuffer_from_client_buffer(EGLDisplay dpy, EGLenum type,
                                                                EGLClientBuffer buffer,
                                                                EGLConfig config,
                                                                const EGLint* attribs) {
  (void)type;
  (void)buffer;
  (void)config;
  (void)attribs;
  return no_surface(dpy);
}

/* Every object-taking call names an object this vendor never made. */
static EGLBoolean bad_object(EGLDisplay dpy, EGLint error) {
  return fail_with(ours(dpy) ? error : EGL_BAD_DISPLAY);
}

static EGLBoolean EGLAPIENTRY destroy_context(EGLDisplay dpy, EGLContext ctx) {
  (void)ctx;
  return bad_object(dpy, EGL_BAD_CONTEXT);
}

static EGLBoolean EGLAPIENTRY destroy_surface(EGLDisplay dpy, EGLSurface surface) {
  (void)surface;
  return bad_object(dpy, EGL_BAD_SURFACE);
}

static EGLBoolean EGLAPIENTRY make_current(EGLDisplay dpy, EGLSurface draw, EGLSurface read,
                                           EGLContext ctx) {
  if (!ours(dpy)) return fail_with(EGL_BAD_DISPLAY);
  /* Releasing the current context is the one thing that can be done. */
  if (ctx == EGL_NO_CONTEXT && draw == EGL_NO_SURFACE && read == EGL_NO_SURFACE) return succeed();
  return fail_with(EGL_BAD_CONTEXT);
}

static EGLBoolean EGLAPIENTRY query_context(EGLDisplay dpy, EGLContext ctx, EGLint name,
                                            EGLint* value) {
  (void)ctx;
  (void)name;
  (void)value;
  return bad_object(dpy, EGL_BAD_CONTEXT);
}

static EGLBoolean EGLAPIENTRY query_surface(EGLDisplay dpy, EGLSurface surface, EGLint name,
                                            EGLint* value) {
  (void)surface;
  (void)name;
  (void)value;
  return bad_object(dpy, EGL_BAD_SURFACE);
}

static EGLBoolean EGLAPIENTRY surface_attrib(EGLDisplay dpy, EGLSurface surface, EGLint name,
                                             EGLint value) {
  (void)surface;
  (void)name;
  (void)value;
  return bad_object(dpy, EGL_BAD_SURFACE);
}

static EGLBoolean EGLAPIENTRY swap_buffers(EGLDisplay dpy, EGLSurface surface) {
  (void)surface;
  return bad_object(dpy, EGL_BAD_SURFACE);
}

static EGLBoolean EGLAPIENTRY copy_buffers(EGLDisplay dpy, EGLSurface surface,
                                           EGLNativePixmapType target) {
  (void)surface;
  (void)target;
  return bad_object(dpy, EGL_BAD_SURFACE);
}

static EGLBoolean EGLAPIENTRY bind_tex_image(EGLDisplay dpy, EGLSurface surface, EGLint buffer) {
  (void)surface;
  (void)buffer;
  return bad_object(dpy, EGL_BAD_SURFACE);
}

static EGLBoolean EGLAPIENTRY release_tex_image(EGLDisplay dpy, EGLSurface surface, EGLint buffer) {
  (void)surface;
  (void)buffer;
  return bad_object(dpy, EGL_BAD_SURFACE);
}

static EGLBoolean EGLAPIENTRY swap_interval(EGLDisplay dpy, EGLint interval) {
  (void)interval;
  return bad_object(dpy, EGL_BAD_CONTEXT);
}

/* With no context current there is nothing to wait for. */
static EGLBoolean EGLAPIENTRY wait_gl(void) { return succeed(); }
static EGLBoolean EGLAPIENTRY wait_native(EGLint engine) {
  (void)engine;
  return succeed();
}
static EGLBoolean EGLAPIENTRY wait_client(void) { return succeed(); }
static EGLBoolean EGLAPIENTRY release_thread(void) { return succeed(); }

static EGLint EGLAPIENTRY get_error(void) {
  const EGLint error = last_error;
  last_error = EGL_SUCCESS;
  return error;
}

typedef __eglMustCastToProperFunctionPointerType Function;

static const struct {
  const char* name;
  Function function;
} entry_points[] = {
    {"eglBindTexImage", (Function)bind_tex_image},
    {"eglChooseConfig", (Function)choose_config},
    {"eglCopyBuffers", (Function)copy_buffers},
    {"eglCreateContext", (Function)create_context},
    {"eglCreatePbufferFromClientBuffer", (Function)create_pbuffer_from_client_buffer},
    {"eglCreatePbufferSurface", (Function)create_pbuffer_surface},
    {"eglCreatePixmapSurface", (Function)create_pixmap_surface},
    {"eglCreateWindowSurface", (Function)create_window_surface},
    {"eglDestroyContext", (Function)destroy_context},
    {"eglDestroySurface", (Function)destroy_surface},
    {"eglGetConfigAttrib", (Function)get_config_attrib},
    {"eglGetConfigs", (Function)get_configs},
    {"eglGetError", (Function)get_error},
    {"eglInitialize", (Function)initialize},
    {"eglMakeCurrent", (Function)make_current},
    {"eglQueryContext", (Function)query_context},
    {"eglQueryString", (Function)query_string},
    {"eglQuerySurface", (Function)query_surface},
    {"eglReleaseTexImage", (Function)release_tex_image},
    {"eglReleaseThread", (Function)release_thread},
    {"eglSurfaceAttrib", (Function)surface_attrib},
    {"eglSwapBuffers", (Function)swap_buffers},
    {"eglSwapInterval", (Function)swap_interval},
    {"eglTerminate", (Function)terminate},
    {"eglWaitClient", (Function)wait_client},
    {"eglWaitGL", (Function)wait_gl},
    {"eglWaitNative", (Function)wait_native},
};

static void* get_proc_address(const char* name) {
  for (size_t i = 0; i < sizeof entry_points / sizeof entry_points[0]; ++i) {
    if (strcmp(entry_points[i].name, name) != 0) continue;
    /* The ABI hands functions out as object pointers, which ISO C cannot convert to. */
    void* out;
    memcpy(&out, &entry_points[i].function, sizeof out);
    return out;
  }
  return NULL;
}

/* No extension functions, so libglvnd has nothing to dispatch to this vendor. */
static void* get_dispatch_address(const char* name) {
  (void)name;
  return NULL;
}

static void set_dispatch_index(const char* name, int index) {
  (void)name;
  (void)index;
}

__attribute__((visibility("default"))) EGLBoolean __egl_Main(uint32_t version,
                                                             const __EGLapiExports* api_exports,
                                                             __EGLvendorInfo* vendor,
                                                             __EGLapiImports* imports) {
  (void)vendor;
  if (EGL_VENDOR_ABI_GET_MAJOR_VERSION(version) != EGL_VENDOR_ABI_MAJOR_VERSION) return EGL_FALSE;
  exports = api_exports;
  memset(imports, 0, sizeof *imports);
  imports->getPlatformDisplay = get_platform_display;
  imports->getSupportsAPI = get_supports_api;
  imports->getVendorString = get_vendor_string;
  imports->getProcAddress = get_proc_address;
  imports->getDispatchAddress = get_dispatch_address;
  imports->setDispatchIndex = set_dispatch_index;
  return EGL_TRUE;
}
