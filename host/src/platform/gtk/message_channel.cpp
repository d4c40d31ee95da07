#include "platform/gtk/message_channel.hpp"

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "app/origin.hpp"
#include "channel/answer_script.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/main_thread.hpp"

namespace kelvra::platform {
namespace {

constexpr const char* kHandlerName = "kelvra";
constexpr const char* kBridgeWorld = "kelvra-bridge";
constexpr const char* kEventName = "kelvra-invoke";

// Runs in the page's world before any page script. It keeps its own references to what it uses,
// so a page that later replaces JSON.stringify or dispatchEvent still reaches the host.
const std::string kPageWorldScript = std::string(R"JS((() => {
  const dispatch = EventTarget.prototype.dispatchEvent;
  const Custom = CustomEvent;
  const stringify = JSON.stringify;
  const target = document;
  Object.defineProperty(window, "__kelvraInvoke", {
    value: function __kelvraInvoke(message) {
      dispatch.call(target, new Custom(")JS") +
                                     kEventName + R"JS(", { detail: stringify(message) }));
    },
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();)JS";

// Runs in the isolated world, which shares the DOM but not the page's globals.
const std::string kBridgeWorldScript = std::string(R"JS((() => {
  const handler = window.webkit.messageHandlers.)JS") +
                                       kHandlerName + R"JS(;
  document.addEventListener(")JS" + kEventName +
                                       R"JS(", (event) => {
    if (typeof event.detail === "string") handler.postMessage(event.detail);
  });
})();)JS";

// Injected into the top frame only: subframes get neither the entry function nor the bridge.
void add_top_frame_script(WebKitUserContentManager* manager, const std::string& source,
                          const char* world) {
  const GPtr<WebKitUserScript, webkit_user_script_unref> script(
      world
          ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                             nullptr, nullptr)
          : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(manager, script.get());
}

}  // namespace

// Main-thread only. Shared with answers still in flight, which find `view` empty once the view
// is gone.
struct MessageChannel::Target {
  WebKitWebView* view = nullptr;

  void evaluate(const std::string& script) {
    if (!view) return;
    webkit_web_view_evaluate_javascript(view, script.data(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  }

  // The text reaches the page as a string argument, so it is never lexed as source; the variant
  // borrows the string's own buffer (with its terminating NUL) instead of copying it. The text is
  // valid UTF-8 without NULs, which is what a trusted "s" variant must hold.
  void call_with_text(std::uint32_t id, std::string json) {
    if (!view) return;
    auto* owned = new std::string(std::move(json));
    const GBytesPtr bytes(g_bytes_new_with_free_func(
        owned->c_str(), owned->size() + 1,
        [](gpointer text) { delete static_cast<std::string*>(text); }, owned));
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&builder, "{sv}", "id", g_variant_new_string(std::to_string(id).c_str()));
    g_variant_builder_add(&builder, "{sv}", "json",
                          g_variant_new_from_bytes(G_VARIANT_TYPE_STRING, bytes.get(), TRUE));
    const GVariantPtr arguments(g_variant_ref_sink(g_variant_builder_end(&builder)));
    const std::string_view body = channel::kAnswerFunctionBody;
    webkit_web_view_call_async_javascript_function(
        view, body.data(), static_cast<gssize>(body.size()), arguments.get(), nullptr, nullptr,
        nullptr, nullptr, nullptr);
  }
};

MessageChannel::MessageChannel(const app::HostConfig& config, channel::Router& router)
    : config_(config), router_(router), target_(std::make_shared<Target>()) {}

MessageChannel::~MessageChannel() {
  if (manager_) {
    g_signal_handler_disconnect(manager_.get(), handler_id_);
    webkit_user_content_manager_unregister_script_message_handler_in_world(
        manager_.get(), kHandlerName, kBridgeWorld);
  }
  target_->view = nullptr;
}

void MessageChannel::install(WebKitUserContentManager* manager) {
  manager_.reset(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(manager)));
  handler_id_ =
      g_signal_connect(manager, (std::string("script-message-received::") + kHandlerName).c_str(),
                       G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler_in_world(manager, kHandlerName,
                                                                       kBridgeWorld);
  add_top_frame_script(manager, kBridgeWorldScript, kBridgeWorld);
  add_top_frame_script(manager, kPageWorldScript, nullptr);
}

void MessageChannel::attach(WebKitWebView* view) {
  target_->view = view;
  using Shared = std::shared_ptr<Target>;
  g_signal_connect_data(
      view, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer target) {
        (*static_cast<Shared*>(target))->view = nullptr;
      }),
      new Shared(target_), [](gpointer target, GClosure*) { delete static_cast<Shared*>(target); },
      GConnectFlags{});
}

void MessageChannel::post_host_action(std::string_view action) {
  post_to_page(channel::host_action_script(action));
}

void MessageChannel::post_host_action(std::string_view action, std::int64_t at_ms) {
  post_to_page(channel::host_action_script(action, at_ms));
}

void MessageChannel::post_host_value(std::string_view name, const channel::Json& value) {
  post_to_page(channel::host_value_script(name, value));
}

void MessageChannel::post_to_page(const std::string& script) {
  WebKitWebView* view = target_->view;
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  if (!uri || !app::is_private_origin(uri, config_)) return;
  target_->evaluate(script);
}

void MessageChannel::on_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                gpointer self) {
  try {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    GCharPtr text(jsc_value_to_string(value));
    static_cast<MessageChannel*>(self)->receive(text.get());
  } catch (...) {
    // Nothing may unwind into WebKit; a message that cannot even be routed has no answer.
  }
}

void MessageChannel::receive(const char* text) {
  WebKitWebView* view = target_->view;
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  if (!uri || !app::is_private_origin(uri, config_)) return;

  channel::Sinks sinks;
  sinks.answer = [target = target_](std::uint32_t id, std::string json) {
    if (channel::deliver_as_string(json)) {
      post_to_main([target, id, json = std::move(json)]() mutable {
        target->call_with_text(id, std::move(json));
      });
      return;
    }
    std::string script = channel::answer_script(id, json);
    post_to_main([target, script = std::move(script)] { target->evaluate(script); });
  };
  sinks.console_error = [target = target_](std::string error) {
    std::string script = channel::console_error_script(error);
    post_to_main([target, script = std::move(script)] { target->evaluate(script); });
  };
  router_.route(text, sinks);
}

}  // namespace kelvra::platform
