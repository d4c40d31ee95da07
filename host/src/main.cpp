// Kelvra's host: the page runs in one window and reaches SQLite through the "sql" plug-in, and the
// desktop (notifications, the files the user picks) through the host's own commands.

#include <functional>
#include <memory>
#include <span>
#include <utility>

#include "app/autostart.hpp"
#include "app/desktop_presence.hpp"
#include "app/file_commands.hpp"
#include "app/host_commands.hpp"
#include "app/host_config.hpp"
#include "app/paths.hpp"
#ifndef _WIN32
#include "app/window_icons.hpp"
#endif
#include "assets/asset_handler.hpp"
#include "assets/embedded.hpp"
#include "channel/router.hpp"
#include "platform/away.hpp"
#include "platform/desktop_presence.hpp"
#include "platform/file_chooser.hpp"
#include "platform/notifier.hpp"
#include "platform/run.hpp"
#include "sql/bridge.hpp"
#include "sql/worker_pool.hpp"

int main(int argc, char** argv) {
  using namespace kelvra;
  app::HostConfig config = app::make_host_config();
  app::apply_arguments(config, std::span<char* const>(argv, argc > 0 ? argc : 0));
#ifdef KELVRA_RENDER_NODE_DIR
  // Benchmark builds that take this machine for one with a GPU (see host/executable.cmake).
  config.render_node_dir = KELVRA_RENDER_NODE_DIR;
#endif
#ifdef KELVRA_KEEP_WEBKIT_CHOICE
  config.check_gl_driver = false;
#endif
#ifdef KELVRA_MACHINE_GL_ONLY
  // Benchmark floors measured as the one-line page ran before the null GL vendor existed.
  config.null_gl_driver.clear();
#endif
#ifdef KELVRA_NULL_GL_DRIVER
  // A test build that is handed a null GL vendor built to fail (host/executable.cmake).
  config.null_gl_driver = KELVRA_NULL_GL_DRIVER;
#endif
  // First, while this is the process's only thread.
  platform::prepare_process(config);
#ifndef _WIN32
  // Windows takes the window's icons from the executable's icon group instead.
  const auto icons = app::embedded_window_icons();
  config.window_icons.assign(icons.begin(), icons.end());
#endif

  // The file commands read and write on a worker of their own. It is stopped once the window has
  // closed, before the process ends: a save under way finishes, one still waiting is failed and
  // its file left as it was.
  sql::WorkerPool file_work(1);
  const app::Offload offload = [&file_work](std::function<void()> work,
                                            std::function<void()> cancel) {
    file_work.post({.run = std::move(work), .cancel = std::move(cancel)});
  };

  channel::Router router;
  // An unknown folder leaves the path empty; the bridge then fails each load with its reason.
  router.add_plugin("sql", sql::Bridge::create(app::config_dir(config.identifier).value_or("")));
  router.set_command_handler([notifier = platform::desktop_notifier(config)](
                                 const std::string& cmd, const channel::Json& message) {
    return app::host_command(cmd, message, notifier);
  });
  const app::FileChooser chooser = platform::desktop_file_chooser();
  router.add_command("saveFile",
                     [chooser, offload](const channel::Json& message, channel::Reply reply) {
                       app::save_file(message, chooser, offload, std::move(reply));
                     });
  router.add_command("openFile",
                     [chooser, offload](const channel::Json& message, channel::Reply reply) {
                       app::open_file(message, chooser, offload, std::move(reply));
                     });

  const platform::AwayWatch away = platform::desktop_away_watch();
  router.add_command("awaySources", [away](const channel::Json&, channel::Reply reply) {
    reply(app::away_sources_answer(away.sources()));
  });
  router.add_command("watchAway", [away](const channel::Json& message, channel::Reply reply) {
    reply(app::watch_away(message, away.watch));
  });
  const platform::DesktopPresence desktop = platform::desktop_presence(config);
  router.add_command("showPresence",
                     [show = desktop.show](const channel::Json& message, channel::Reply reply) {
                       reply(app::show_presence(message, show));
                     });
  router.add_command("panelShown",
                     [shown = desktop.panel_shown](const channel::Json&, channel::Reply reply) {
                       reply(channel::Outcome::success(shown()));
                     });
  const app::AutostartPlace autostart = app::autostart_place(config);
  router.add_command("startAtLogin", [autostart](const channel::Json&, channel::Reply reply) {
    reply(app::start_at_login(autostart));
  });
  router.add_command("setStartAtLogin",
                     [&config, autostart](const channel::Json& message, channel::Reply reply) {
                       reply(app::set_start_at_login(message, config, autostart));
                     });

  const assets::AssetHandler assets(assets::embedded_asset_table(), config.scheme);
  const int status = platform::run(config, router, assets);
  file_work.stop();
  return status;
}
