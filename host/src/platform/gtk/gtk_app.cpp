#include <gtk/gtk.h>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include "app/paths.hpp"
#include "platform/gtk/automation.hpp"
#include "platform/gtk/message_channel.hpp"
#include "platform/gtk/navigation_policy.hpp"
#include "platform/gtk/web_view.hpp"
#include "platform/gtk/window.hpp"
#include "platform/run.hpp"

namespace kelvra::platform {
namespace {

int fail(const app::HostConfig& config, const std::string& reason) {
  std::cerr << "error while running " << config.product_name << " application: " << reason << std::endl;
  return 1;
}

bool env_is_one(const char* name) {
  const char* value = std::getenv(name);
  return value && std::string_view(value) == "1";
}

int run_shell(const app::HostConfig& config, channel::Router& router, const assets::AssetHandler& assets) {
  g_set_prgname(config.identifier.c_str());
  g_set_application_name(config.product_name.c_str());
  // No argc/argv: the program takes no command-line arguments, GTK's included.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    return fail(config, std::string("cannot open display: ") + (display ? display : ""));
  }
  // WM_CLASS would otherwise be "App.kelvra.Kelvra" (GDK capitalises the name while it starts,
  // so this has to come after), which matches neither the desktop entry's StartupWMClass nor
  // its file name.
  gdk_set_program_class(config.identifier.c_str());
  if (config.windows.size() != 1) return fail(config, "exactly one window is supported");
  const app::WindowSettings& settings = config.windows.front();

  WebViewOptions options;
  const auto data_dir = app::data_dir(config.identifier);
  if (!data_dir) return fail(config, "no local data folder: neither XDG_DATA_HOME nor a home folder is known");
  options.data_dir = *data_dir;
  options.automation = automation_requested();
  // Benchmark baseline only: the same shell showing a one-line page.
  options.bare_page = env_is_one("KELVRA_BENCH_BARE_PAGE");

  GObjectPtr<WebKitWebContext> context = make_web_context(config, assets, options);
  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  MessageChannel channel(config, router);
  channel.install(content.get());

  GtkWidget* window = make_window(settings);
  set_window_icons(GTK_WINDOW(window), config.window_icons);
  WebKitWebView* view = make_web_view(context.get(), content.get(), options);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  channel.attach(view);
  install_navigation_policy(view, config);
  if (settings.file_drop_enabled) keep_file_drops_from_page(GTK_WIDGET(view));
  if (options.automation) enable_automation(context.get(), view, config);

  // A WebDriver session's quit closes the view; the user closes the window.
  g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  std::string start = config.origin() + settings.url;
  webkit_web_view_load_uri(view, start.c_str());
  if (settings.visible) gtk_widget_show_all(window);
  if (settings.focused) gtk_window_present(GTK_WINDOW(window));
  gtk_widget_grab_focus(GTK_WIDGET(view));

  gtk_main();
  // Close the databases while the rest of the process still stands.
  router.shutdown();
  return 0;
}

}  // namespace

int run(const app::HostConfig& config, channel::Router& router, const assets::AssetHandler& assets) {
  try {
    return run_shell(config, router, assets);
  } catch (const std::exception& e) {
    router.shutdown();
    return fail(config, e.what());
  }
}

}  // namespace kelvra::platform
