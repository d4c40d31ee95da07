// kelvra-gl-driver: prints the name of the GL driver that the web view would composite with, for
// the host to read (platform/gtk/gl_driver_probe.hpp). Ends with 1, printing nothing, where EGL
// cannot say.

#include <cstdio>

#include "platform/gtk/gl_driver.hpp"

int main() {
  const auto name = kelvra::platform::gl_driver_name();
  if (!name || name->empty()) return 1;
  std::printf("%s\n", name->c_str());
  return 0;
}
