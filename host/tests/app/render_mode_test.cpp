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

TEST(RenderMode, FindsARenderNodeOfNvidiasOwnDriverThroughSysfs) {
  // sysfs as the kernel lays it out: /sys/class/drm/<node>/device/driver -> …/drivers/<name>.
  struct Case {
    std::vector<std::string> nodes;    // in the dri folder
    std::vector<std::string> drivers;  // the kernel driver of each, "" for no sysfs entry
    bool nvidia;
  };
  const Case cases[] = {
      {{"renderD128"}, {"nvidia"}, true},
      {{"renderD128", "renderD129"}, {"i915", "nvidia"}, true},  // a laptop's two GPUs
      {{"renderD128"}, {"amdgpu"}, false},
      {{"renderD128"}, {"virtio_gpu"}, false},
      {{"renderD128"}, {""}, false},
      {{"card0"}, {"nvidia"}, false},  // not a render node
  };
  const test_support::TempDir root;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const fs::path dri = root.path() / std::to_string(i) / "dri";
    const fs::path sys = root.path() / std::to_string(i) / "sys";
    fs::create_directories(dri);
    for (std::size_t n = 0; n < c.nodes.size(); ++n) {
      std::ofstream(dri / c.nodes[n]).put('\n');
      if (c.drivers[n].empty()) continue;
      const fs::path drivers = root.path() / std::to_string(i) / "drivers" / c.drivers[n];
      fs::create_directories(drivers);
      fs::create_directories(sys / c.nodes[n] / "device");
      fs::create_symlink(drivers, sys / c.nodes[n] / "device" / "driver");
    }
    EXPECT_EQ(nvidia_render_node(dri, sys), c.nvidia) << "case " << i;
  }
}

}  // namespace
}  // namespace kelvra::app
