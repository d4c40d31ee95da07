#include "platform/gtk/main_thread.hpp"

#include <glib.h>

#include <utility>

namespace kelvra::platform {

void post_to_main(std::function<void()> work) {
  // g_main_context_invoke would run the work on the calling thread whenever it can acquire the
  // context, as a worker can once the main loop has ended; an idle source never does.
  auto* payload = new std::function<void()>(std::move(work));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        try {
          (*static_cast<std::function<void()>*>(data))();
        } catch (...) {
        }
        return G_SOURCE_REMOVE;
      },
      payload, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace kelvra::platform
