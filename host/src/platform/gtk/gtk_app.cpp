#include <glib-unix.h>
#include <gtk/gtk.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "app/paths.hpp"
#include "app/render_mode.hpp"
#include "app/view_recovery.hpp"
#include "platform/gtk/app_actions.hpp"
#include "platform/gtk/automation.hpp"
#include "platform/gtk/desktop_settings.hpp"
#include "platform/gtk/empty_bus.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/message_channel.hpp"
#include "platform/gtk/navigation_policy.hpp"
#include "platform/gtk/process_environment.hpp"
#include "platform/gtk/web_view.hpp"
#include "platform/gtk/window.hpp"
#include "platform/run.hpp"

namespace kelvra::platform {
namespace {

int fail(const app::HostConfig& config, const std::string& reason) {
  std::cerr << "error while running " << config.product_name << " application: " << reason
            << std::endl;
  return 1;
}

// Everything the primary instance's window needs, alive for the whole of g_application_run.
struct Shell {
  const app::HostConfig& config;
  channel::Router& router;
  const assets::AssetHandler& assets;
  WebViewOptions options;
  GObjectPtr<WebKitWebContext> context;
  GObjectPtr<WebKitUserContentManager> content;
  std::unique_ptr<MessageChannel> channel;
  GtkWidget* window = nullptr;
  std::string failure;
  app::RecoveryLimit recoveries;
  // Web processes start with the null GL vendor, and whether a page has committed since.
  bool null_gl = false;
  bool committed = false;
};

// A WebKit that cannot live with the null GL vendor ends its web process as it starts ("Could
// not create default EGL display"), before the first page commits. A web process that crashes
// before then is taken for that: the page is loaded again in a web process that gets the
// machine's own EGL vendor, as it would without the null one, with no notice. Once only; any
// other crash is recovered with the notice.
bool fell_back_to_machine_gl(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                             const Shell& shell) {
  if (!shell.null_gl || reason != WEBKIT_WEB_PROCESS_CRASHED || shell.committed) return false;
  if (!use_machine_gl_for_web_processes()) return false;
  // The first load never committed, so there is nothing to reload: load it again.
  const std::string start = shell.config.origin() + shell.config.windows.front().url;
  webkit_web_view_load_uri(view, start.c_str());
  return true;
}

// Without a web process the window keeps its last frame and takes no input; WebKit starts a new
// one for the next load. The page keeps its settings and the chosen task in local storage, and
// the mark in the address has it tell the user what happened.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  if (fell_back_to_machine_gl(view, reason, shell)) return;
  const char* what = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                         ? "the page's web process went over its memory limit"
                         : "the page's web process crashed";
  if (!shell.recoveries.allow(app::RecoveryLimit::Clock::now())) {
    shell.failure = std::string(what) + ", too often to load the page again";
    if (shell.window) gtk_widget_destroy(shell.window);
    return;
  }
  const std::string start =
      app::recovered_address(shell.config.origin() + shell.config.windows.front().url);
  webkit_web_view_load_uri(view, start.c_str());
}

void open_window(GtkApplication* application, Shell& shell) {
  const app::HostConfig& config = shell.config;
  const app::WindowSettings& settings = config.windows.front();
  shell.context = make_web_context(config, shell.assets, shell.options);
  shell.content.reset(webkit_user_content_manager_new());
  shell.channel = std::make_unique<MessageChannel>(config, shell.router);
  shell.channel->install(shell.content.get());

  GtkWidget* window = make_window(settings);
  set_window_icons(GTK_WINDOW(window), config.window_icons);
  WebKitWebView* view = make_web_view(shell.context.get(), shell.content.get(), shell.options);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  shell.channel->attach(view);
  install_navigation_policy(view, config);
  follow_text_scaling(view);
  quit_on_ctrl_q(view);
  if (settings.file_drop_enabled) keep_file_drops_from_page(GTK_WIDGET(view));
  if (shell.options.automation) enable_automation(shell.context.get(), view, config);

  // A WebDriver session's quit closes the view; the user closes the window. Either way the
  // application holds no window any more and its main loop ends.
  g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &shell);
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     static_cast<Shell*>(data)->window = nullptr;
                   }),
                   &shell);
  gtk_application_add_window(application, GTK_WINDOW(window));
  install_app_actions(application, GTK_WINDOW(window), *shell.channel);
  shell.window = window;

  std::string start = config.origin() + settings.url;
  shell.null_gl = process_rendering().null_gl;
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     if (event == WEBKIT_LOAD_COMMITTED)
                       static_cast<Shell*>(data)->committed = true;
                   }),
                   &shell);
  webkit_web_view_load_uri(view, start.c_str());
  // Shown with the window, whenever that is (a start in the panel shows it later).
  gtk_widget_show(GTK_WIDGET(view));
  if (settings.visible) gtk_widget_show_all(window);
  if (settings.focused) gtk_window_present(GTK_WINDOW(window));
  gtk_widget_grab_focus(GTK_WIDGET(view));
}

// The first start opens the window; every later start of the program (and a click on one of
// its notifications) activates this instance again and brings the window to the front.
void on_activate(GApplication* application, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  if (shell.window) {
    gtk_window_present(GTK_WINDOW(shell.window));
    return;
  }
  if (!shell.failure.empty()) return;
  try {
    open_window(GTK_APPLICATION(application), shell);
  } catch (const std::exception& e) {
    shell.failure = e.what();
  } catch (...) {
    shell.failure = "the window could not be created";
  }
  if (!shell.failure.empty()) {
    if (shell.window) gtk_widget_destroy(shell.window);
    g_application_quit(application);
  }
}

// The session's end (systemd stops the user's processes with SIGTERM, a closed terminal sends
// SIGHUP, Ctrl+C SIGINT) ends the program as Quit does: the window goes, the main loop ends, the
// databases close and main() stops the file worker once a save under way is written. GLib runs
// this on the main loop, not in the signal handler.
gboolean on_end_signal(gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  if (shell.window)
    activate_app_action(kQuitAction);
  else if (GApplication* application = g_application_get_default())
    g_application_quit(application);
  return G_SOURCE_CONTINUE;
}

int run_shell(const app::HostConfig& config, channel::Router& router,
              const assets::AssetHandler& assets) {
  // Composited through a software rasteriser, the page cost several times the CPU, memory and
  // start-up time of drawing it on the CPU directly (a running timer: ~55 % of a core against
  // ~10 %; a one-line page's first frame ~0.4 s later; ~45 MiB more). A machine with a GPU keeps
  // WebKit's own choice. Automation gets the same rendering as a normal start. main decided
  // which it is before any thread started (prepare_process); a caller that did not gets the
  // check that needs no helper.
  const bool cpu_only = process_rendering().prepared
                            ? process_rendering().cpu_only
                            : app::software_rendering_only(config.render_node_dir,
                                                           std::getenv("LIBGL_ALWAYS_SOFTWARE"));

  g_set_prgname(config.identifier.c_str());
  g_set_application_name(config.product_name.c_str());
  // No argc/argv: GTK takes none of the program's arguments (main.cpp reads its one option).
  // Initialised here rather than by GtkApplication, which would exit with GTK's own message without
  // a display.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    return fail(config, std::string("cannot open display: ") + (display ? display : ""));
  }
  // WM_CLASS would otherwise be "App.kelvra.Kelvra" (GDK capitalises the name while it starts,
  // so this has to come after), which matches neither the desktop entry's StartupWMClass nor
  // its file name.
  gdk_set_program_class(config.identifier.c_str());
  if (config.windows.size() != 1) return fail(config, "exactly one window is supported");

  // Answered from here on: WebKit connects its web processes to it as they start.
  if (EmptyBus* bus = empty_bus_of_web_processes()) bus->serve();

  Shell shell{config, router, assets, {}, {}, {}, {}, nullptr, {}, {}, false, {}};
  const auto data_dir = app::data_dir(config.identifier);
  if (!data_dir)
    return fail(config, "no local data folder: neither XDG_DATA_HOME nor a home folder is known");
  shell.options.data_dir = *data_dir;
  shell.options.automation = automation_requested();
  shell.options.compositing_off = cpu_only;

  // One instance per session bus, so two windows never share the database and local storage.
  // WebDriver sessions run side by side in separate HOMEs on one bus: each needs its own.
  // Without a session bus GApplication runs as a lone instance.
  const GApplicationFlags flags =
      shell.options.automation ? G_APPLICATION_NON_UNIQUE : G_APPLICATION_DEFAULT_FLAGS;
  GObjectPtr<GtkApplication> application(gtk_application_new(config.identifier.c_str(), flags));
  g_signal_connect(application.get(), "activate", G_CALLBACK(on_activate), &shell);
  GErrorPtr error;
  if (!g_application_register(G_APPLICATION(application.get()), nullptr, out_error(error))) {
    return fail(config, std::string("cannot register with the session bus: ") +
                            (error ? error->message : "unknown error"));
  }
  const guint end_signals[] = {g_unix_signal_add(SIGTERM, on_end_signal, &shell),
                               g_unix_signal_add(SIGHUP, on_end_signal, &shell),
                               g_unix_signal_add(SIGINT, on_end_signal, &shell)};
  // A second start hands its activation to the running instance and ends here with 0.
  const int status = g_application_run(G_APPLICATION(application.get()), 0, nullptr);
  for (const guint source : end_signals) g_source_remove(source);
  // Close the databases while the rest of the process still stands.
  router.shutdown();
  if (!shell.failure.empty()) return fail(config, shell.failure);
  return status;
}

}  // namespace

int run(const app::HostConfig& config, channel::Router& router,
        const assets::AssetHandler& assets) {
  try {
    return run_shell(config, router, assets);
  } catch (const std::exception& e) {
    router.shutdown();
    return fail(config, e.what());
  }
}

}  // namespace kelvra::platform
