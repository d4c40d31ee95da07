#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "channel/json.hpp"
#include "platform/gtk/process_environment.hpp"
#include "support/temp_dir.hpp"

namespace kelvra::platform {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

std::string vendor_of(const std::string& library) {
  return R"({"file_format_version": "1.0.0", "ICD": {"library_path": ")" + library + R"("}})";
}

TEST(MachineEglVendor, PrefersMesasInLibglvndsOrderAndSkipsWhatItCannotRead) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // under dir a or b
    std::optional<std::string> chosen;
  };
  const Case cases[] = {
      {"Mesa's beside NVIDIA's, which comes first by name",
       {{"b/10_nvidia.json", vendor_of("libEGL_nvidia.so.0")},
        {"b/50_mesa.json", vendor_of("libEGL_mesa.so.0")}},
       "b/50_mesa.json"},
      {"the first folder's Mesa before the second's",
       {{"a/60_mesa.json", vendor_of("/opt/mesa/libEGL_mesa.so.0")},
        {"b/50_mesa.json", vendor_of("libEGL_mesa.so.0")}},
       "a/60_mesa.json"},
      {"no Mesa: the first one libglvnd would try",
       {{"b/20_other.json", vendor_of("libEGL_other.so")},
        {"a/30_vendor.json", vendor_of("libEGL_vendor.so")}},
       "a/30_vendor.json"},
      {"broken, library-less and non-JSON files are passed over",
       {{"a/10_broken.json", "{\"ICD\": "},
        {"a/20_nolib.json", R"({"ICD": {}})"},
        {"a/30_mesa.txt", vendor_of("libEGL_mesa.so.0")},
        {"b/50_mesa.json", vendor_of("libEGL_mesa.so.0")}},
       "b/50_mesa.json"},
      {"nothing at all", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    const test_support::TempDir dir;
    for (const auto& [name, text] : c.files) write(dir.path() / name, text);
    const auto chosen = machine_egl_vendor({dir.path() / "a", dir.path() / "b", dir.path() / "c"});
    std::optional<std::string> relative;
    if (chosen) relative = chosen->lexically_relative(dir.path()).string();
    EXPECT_EQ(relative, c.chosen) << c.what;
  }
}

TEST(EglVendorDescription, NamesTheLibraryExactlyWhateverItsPathHoldsInItsName) {
  for (const std::string library :
       {"/usr/libexec/kelvra/libEGL_kelvra_null.so", R"(/home/a "b" \c/libEGL_kelvra_null.so)"}) {
    const auto description = channel::Json::parse(egl_vendor_description(library));
    EXPECT_EQ(description["file_format_version"], "1.0.0");
    EXPECT_EQ(description["ICD"]["library_path"], library);
  }
}

TEST(StaleVendorDescriptions, OnlyThoseOfEndedProcessesGo) {
  const pid_t ended = fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) _exit(0);
  int status = 0;
  ASSERT_EQ(waitpid(ended, &status, 0), ended);

  const test_support::TempDir dir;
  const auto named = [&](const std::string& name) { return dir.path() / name; };
  const std::string mine = "egl-vendor-" + std::to_string(getpid()) + ".json";
  const std::string gone = "egl-vendor-" + std::to_string(ended) + ".json";
  const std::vector<std::string> kept = {mine, mine + ".new", "egl-vendor-x.json",
                                         "egl-vendor-.json", "notes.txt"};
  const std::vector<std::string> removed = {gone, gone + ".new"};
  for (const auto& name : kept) write(named(name), "{}");
  for (const auto& name : removed) write(named(name), "{}");

  remove_files_of_ended_processes(dir.path(), "egl-vendor-");
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(named(name))) << name;
  for (const auto& name : removed) EXPECT_FALSE(fs::exists(named(name))) << name;
  remove_files_of_ended_processes(dir.path() / "absent",
                                  "egl-vendor-");  // no folder yet: nothing to do
}

}  // namespace
}  // namespace kelvra::platform
