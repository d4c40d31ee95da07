#pragma once
// Whether the web view would composite its pages through a software rasteriser here.

#include <filesystem>
#include <string_view>

namespace kelvra::app {

// A DRM render node (renderD128, …) is how every GPU driver on Linux, Mesa's and NVIDIA's alike,
// offers rendering to programs. Without one, the only GL the web view can get is Mesa's software
// rasteriser (llvmpipe): a VM, a remote desktop, a machine without a working GPU driver.
bool has_render_node(const std::filesystem::path& dri_dir);

// True where accelerated compositing would run on the CPU: no render node in `dri_dir`, or Mesa
// told to render in software (`libgl_always_software`, the LIBGL_ALWAYS_SOFTWARE variable's value
// or nullptr when unset, read the way Mesa reads it).
bool software_rendering_only(const std::filesystem::path& dri_dir,
                             const char* libgl_always_software);

// True for the name of a Mesa driver that renders on the CPU, as EGL reports it for a display
// (EGL_MESA_query_driver): what a virtual machine's render node gets when its virtual GPU has no
// 3D (virtio-gpu without virgl, VMware's SVGA without 3D), and what any machine gets whose GPU
// has no working driver.
bool software_gl_driver(std::string_view driver_name);

// True where a render node in `dri_dir` belongs to NVIDIA's own kernel driver, as `sys_drm_dir`
// (/sys/class/drm) says. That driver comes with its own GL, which Mesa cannot drive: Mesa's EGL
// then answers with its software rasteriser on a machine whose GPU works.
bool nvidia_render_node(const std::filesystem::path& dri_dir,
                        const std::filesystem::path& sys_drm_dir);

}  // namespace kelvra::app
