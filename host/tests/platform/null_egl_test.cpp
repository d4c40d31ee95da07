// The null EGL vendor as libglvnd loads it: run by CTest with __EGL_VENDOR_LIBRARY_FILENAMES
// naming only the build's vendor (host/src/platform/gtk/CMakeLists.txt), so that what answers
// here is the vendor and nothing of Mesa's.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

bool only_the_null_vendor() {
  const char* vendors = std::getenv("__EGL_VENDOR_LIBRARY_FILENAMES");
  return vendors && std::string(vendors).find("kelvra_null") != std::string::npos;
}

TEST(NullEglVendor, ItsDisplaysInitialiseWithNothingToDrawWith) {
  ASSERT_TRUE(only_the_null_vendor()) << "run through CTest, which names the vendor";
  const std::string client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  EXPECT_NE(client.find("EGL_MESA_platform_surfaceless"), std::string::npos) << client;

  // WebKit's web process asks for a surfaceless display, or one on the X display.
  for (const EGLenum platform : {EGL_PLATFORM_SURFACELESS_MESA, EGL_PLATFORM_X11_KHR}) {
    SCOPED_TRACE(platform);
    const EGLDisplay display = eglGetPlatformDisplay(platform, EGL_DEFAULT_DISPLAY, nullptr);
    ASSERT_NE(display, EGL_NO_DISPLAY);
    EGLint major = 0, minor = 0;
    ASSERT_TRUE(eglInitialize(display, &major, &minor));
    EXPECT_EQ(major * 10 + minor, 15);
    EXPECT_STREQ(eglQueryString(display, EGL_EXTENSIONS), "");

    EGLint count = -1;
    EXPECT_TRUE(eglGetConfigs(display, nullptr, 0, &count));
    EXPECT_EQ(count, 0);
    const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    count = -1;
    EXPECT_TRUE(eglChooseConfig(display, wanted, &config, 1, &count));
    EXPECT_EQ(count, 0);

    EXPECT_TRUE(eglBindAPI(EGL_OPENGL_ES_API));
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 2, EGL_NONE};
    EXPECT_EQ(eglCreateContext(display, nullptr, EGL_NO_CONTEXT, attributes), EGL_NO_CONTEXT);
    EXPECT_EQ(eglGetError(), EGL_BAD_CONFIG);
    const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    EXPECT_EQ(eglCreatePbufferSurface(display, nullptr, size), EGL_NO_SURFACE);
    EXPECT_EQ(eglGetError(), EGL_BAD_CONFIG);
    EXPECT_TRUE(eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    EXPECT_TRUE(eglTerminate(display));
  }
}

TEST(FailingNullEglVendor, ItsDisplayRefusesToInitialise) {
  ASSERT_TRUE(only_the_null_vendor()) << "run through CTest, which names the vendor";
  const EGLDisplay display =
      eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  ASSERT_NE(display, EGL_NO_DISPLAY);
  EXPECT_FALSE(eglInitialize(display, nullptr, nullptr));
  EXPECT_EQ(eglGetError(), EGL_NOT_INITIALIZED);
}

}  // namespace
