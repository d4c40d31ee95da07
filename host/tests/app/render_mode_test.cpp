#include "app/render_mode.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace kelvra::app {
namespace {

namespace fs = std::filesystem;

TEST(RenderMode, SoftwareWhereNoRenderNodeIsOfferedOrMesaIsToldSo) {
  struct Case {
    std::vector<std::string> dri;  // files in the folder; {"-"} = no folder at all
    const char* libgl_always_software;
    bool software;
  };
  const Case cases[] = {
      {{"card0", "renderD128", "by-path"}, nullptr, false},
      {{"renderD129"}, "0", false},
      {{"renderD128"}, "false", false},
      {{"card0", "renderD128"}, "1", true},
      {{"renderD128"}, "TRUE", true},
      {{"renderD128"}, "yes", true},
      {{"card0"}, nullptr, true},  // a display-only device (simpledrm) renders nothing
      {{}, nullptr, true},
      {{"-"}, nullptr, true},
  };
  const test_support::TempDir root;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const fs::path dri = root.path() / std::to_string(i);
    if (c.dri != std::vector<std::string>{"-"}) {
      fs::create_directories(dri);
      for (const auto& name : c.dri) std::ofstream(dri / name).put('\n');
    }
    EXPECT_EQ(software_rendering_only(dri, c.libgl_always_software), c.software) << "case " << i;
  }
}

TEST(RenderMode, MesasSoftwareDriversAreTheOnlySoftwareOnes) {
  for (const char* software : {"swrast", "kms_swrast"}) EXPECT_TRUE(software_gl_driver(software));
  // A GPU's own driver, the host-side renderers of virtual machines with 3D, and no answer.
  for (const char* gpu : {"iris", "radeonsi", "nouveau", "virtio_gpu", "vmwgfx", "zink", ""})
    EXPECT_FALSE(software_gl_driver(gpu)) << gpu;
}

}  // namespace
}  // namespace kelvra::app
