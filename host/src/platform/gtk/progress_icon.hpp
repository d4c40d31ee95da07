#pragma once
// The panel icon with the phase's progress drawn around it, written as image files into an icon
// theme folder of the program's own, since a panel item names its icon rather than carrying it.

#include <gtk/gtk.h>

#include <string>

#include "app/host_config.hpp"
#include "platform/gtk/gobject_ptr.hpp"

namespace kelvra::platform {

class ProgressIcon {
 public:
  // Draws over the largest whole icon of `config` no wider than 256 pixels; `theme_dir` is the
  // icon theme folder the files go into (hicolor/64x64/apps/ inside it).
  ProgressIcon(const app::HostConfig& config, std::string theme_dir);

  // Writes the icon with `step` of app::kProgressSteps of the ring filled and returns its icon
  // name; empty when it could not be written. Two names take turns, so that a panel that keeps
  // an icon by its name still loads the new one.
  std::string write(int step);
  const std::string& theme_dir() const { return theme_dir_; }

 private:
  GObjectPtr<GdkPixbuf> base_;
  std::string identifier_;
  std::string theme_dir_;
  bool second_ = false;
};

}  // namespace kelvra::platform
