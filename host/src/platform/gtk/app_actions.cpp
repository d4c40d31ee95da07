#include "platform/gtk/app_actions.hpp"

#include <string_view>

namespace kelvra::platform {
namespace {

// Lives as long as the application (its object data). The window is a weak pointer: after the
// window is gone, the window actions do nothing.
struct Targets {
  GtkWindow* window = nullptr;
  MessageChannel* channel = nullptr;

  ~Targets() {
    if (window)
      g_object_remove_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&window));
  }
};

struct PageAction {
  const char* name;
  std::string_view page_action;
};

constexpr PageAction kPageActions[] = {
    {kStartTimerAction, "startTimer"},
    {kPauseTimerAction, "pauseTimer"},
    {kPlaySoundsAction, "playSounds"},
    {kPauseSoundsAction, "pauseSounds"},
};

Targets& targets_of(gpointer data) { return *static_cast<Targets*>(data); }

void on_show_window(GSimpleAction*, GVariant*, gpointer data) {
  if (GtkWindow* window = targets_of(data).window) gtk_window_present(window);
}

void on_hide_window(GSimpleAction*, GVariant*, gpointer data) {
  if (GtkWindow* window = targets_of(data).window) gtk_widget_hide(GTK_WIDGET(window));
}

void on_quit(GSimpleAction*, GVariant*, gpointer data) {
  if (GtkWindow* window = targets_of(data).window) gtk_widget_destroy(GTK_WIDGET(window));
}

void on_page_action(GSimpleAction* action, GVariant*, gpointer data) {
  const std::string_view name = g_action_get_name(G_ACTION(action));
  for (const PageAction& page_action : kPageActions) {
    if (name == page_action.name)
      targets_of(data).channel->post_host_action(page_action.page_action);
  }
}

// The application's action `name`, or null before the application exists or for a name it lacks.
GAction* app_action(const char* name) {
  GApplication* application = g_application_get_default();
  return application ? g_action_map_lookup_action(G_ACTION_MAP(application), name) : nullptr;
}

}  // namespace

constexpr const char* kTargetsKey = "kelvra-action-targets";

void install_app_actions(GtkApplication* application, GtkWindow* window, MessageChannel& channel) {
  auto* targets = new Targets{window, &channel};
  g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&targets->window));
  g_object_set_data_full(G_OBJECT(application), kTargetsKey, targets,
                         [](gpointer data) { delete static_cast<Targets*>(data); });

  const GActionEntry window_entries[] = {
      {kShowWindowAction, on_show_window, nullptr, nullptr, nullptr, {}},
      {kHideWindowAction, on_hide_window, nullptr, nullptr, nullptr, {}},
      {kQuitAction, on_quit, nullptr, nullptr, nullptr, {}},
  };
  g_action_map_add_action_entries(G_ACTION_MAP(application), window_entries,
                                  G_N_ELEMENTS(window_entries), targets);
  for (const PageAction& page_action : kPageActions) {
    const GActionEntry entry{page_action.name, on_page_action, nullptr, nullptr, nullptr, {}};
    g_action_map_add_action_entries(G_ACTION_MAP(application), &entry, 1, targets);
    set_app_action_enabled(page_action.name, false);
  }
  // Hiding needs a way back, which only a panel indicator gives.
  set_app_action_enabled(kHideWindowAction, false);
}

void activate_app_action(const char* name) {
  GAction* action = app_action(name);
  if (action && g_action_get_enabled(action)) g_action_activate(action, nullptr);
}

void post_to_page(std::string_view page_action) {
  GApplication* application = g_application_get_default();
  const auto* targets =
      application
          ? static_cast<const Targets*>(g_object_get_data(G_OBJECT(application), kTargetsKey))
          : nullptr;
  if (targets && targets->channel) targets->channel->post_host_action(page_action);
}

void post_value_to_page(std::string_view name, const channel::Json& value) {
  GApplication* application = g_application_get_default();
  const auto* targets =
      application
          ? static_cast<const Targets*>(g_object_get_data(G_OBJECT(application), kTargetsKey))
          : nullptr;
  if (targets && targets->channel) targets->channel->post_host_value(name, value);
}

void set_app_action_enabled(const char* name, bool enabled) {
  GAction* action = app_action(name);
  if (G_IS_SIMPLE_ACTION(action)) g_simple_action_set_enabled(G_SIMPLE_ACTION(action), enabled);
}

// Not an action: the application's actions are on the session bus, where any program could
// activate them, and only the desktop's own services may say the user is away.
void tell_page(const char* news, std::int64_t at_ms) {
  GApplication* application = g_application_get_default();
  auto* targets =
      application
          ? static_cast<Targets*>(g_object_get_data(G_OBJECT(application), "kelvra-action-targets"))
          : nullptr;
  if (targets && targets->channel) targets->channel->post_host_action(news, at_ms);
}

}  // namespace kelvra::platform
