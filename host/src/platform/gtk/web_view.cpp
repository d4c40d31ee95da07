#include "platform/gtk/web_view.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/process_environment.hpp"
#include "platform/gtk/scheme_handler.hpp"

namespace kelvra::platform {
namespace {

// g_get_language_names gives locale names ("de_DE.UTF-8", "de_DE", "de", "C"); WebKit wants the
// language tags among them.
std::vector<std::string> preferred_languages() {
  std::vector<std::string> out;
  for (const gchar* const* name = g_get_language_names(); *name; ++name) {
    const std::string_view text(*name);
    // Of the four names in the example above, "de_DE" and "de" remain, in the user's order of
    // preference.
    if (text == "C" || text == "POSIX" || text.find_first_of(".@") != std::string_view::npos)
      continue;
    out.emplace_back(text);
  }
  return out;
}

// Hidden pages would otherwise run 1 s timers every 2 s, and the focus timer ticks each second.
void keep_timers_running_when_hidden(WebKitSettings* settings) {
  const GPtr<WebKitFeatureList, webkit_feature_list_unref> features(
      webkit_settings_get_all_features());
  for (gsize i = 0; i < webkit_feature_list_get_length(features.get()); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features.get(), i);
    // Features are matched by name while walking the whole list, so a WebKit that lacks this one
    // is simply left unchanged.
    if (std::string_view(webkit_feature_get_identifier(feature)) ==
        "HiddenPageDOMTimerThrottling") {
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
  }
}

}  // namespace

GObjectPtr<WebKitWebContext> make_web_context(const app::HostConfig& config,
                                              const assets::AssetHandler& assets,
                                              const WebViewOptions& options) {
  GObjectPtr<WebKitWebsiteDataManager> data(WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(
      WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", options.data_dir.c_str(), nullptr)));
  GObjectPtr<WebKitWebContext> context(
      webkit_web_context_new_with_website_data_manager(data.get()));
  webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // Decided before the first thread (process_environment.cpp), and before any web process starts.
  webkit_web_context_set_sandbox_enabled(context.get(), web_sandbox_enabled());
  // The sandbox's web processes read the null GL vendor's description and library from there
  // (the fallback to the machine's GL rewrites the description in place).
  if (web_sandbox_enabled()) {
    for (const auto& dir : process_rendering().null_gl_dirs)
      webkit_web_context_add_path_to_sandbox(context.get(), dir.c_str(), TRUE);
  }

  const std::vector<std::string> languages = preferred_languages();
  if (!languages.empty()) {
    std::vector<const gchar*> list;
    for (const auto& language : languages) list.push_back(language.c_str());
    list.push_back(nullptr);
    webkit_web_context_set_preferred_languages(context.get(), list.data());
  }

  register_private_scheme(context.get(), config, assets);
  return context;
}

WebKitWebView* make_web_view(WebKitWebContext* context, WebKitUserContentManager* content,
                             const WebViewOptions& options) {
  GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  keep_timers_running_when_hidden(settings.get());
  if (options.compositing_off) {
    webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  // Sounds start from the timer, without a click; only this policy allows that.
  GObjectPtr<WebKitWebsitePolicies> policies(
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));

  // The context, content manager, policies and automation flag are construct-only properties, so
  // they cannot be set on a finished view. The view takes its own references to the settings and
  // policies, which lets the local pointers go.
  return WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                   "settings", settings.get(), "website-policies", policies.get(),
                   "is-controlled-by-automation", options.automation ? TRUE : FALSE, nullptr));
}

}  // namespace kelvra::platform
