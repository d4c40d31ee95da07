#include "platform/win32/message_channel.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "channel/answer_script.hpp"
#include "channel/json.hpp"
#include "platform/win32/main_thread.hpp"
#include "platform/win32/web_origin.hpp"

namespace kelvra::platform {
namespace {

// Runs in every frame before its scripts; only the top frame gets the function. It keeps its
// own references to what it uses, so a page that later replaces JSON.stringify still reaches
// the host.
constexpr const char* kEntryScript = R"JS((() => {
  if (window.top !== window || !window.chrome || !window.chrome.webview) return;
  const webview = window.chrome.webview;
  const post = webview.postMessage;
  const stringify = JSON.stringify;
  Object.defineProperty(window, "__kelvraInvoke", {
    value: function __kelvraInvoke(message) {
      post.call(webview, stringify(message));
    },
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();)JS";

}  // namespace

// UI thread only. Shared with answers still in flight, which find `view` empty once the
// channel is detached.
struct MessageChannel::Target {
  ComPtr<ICoreWebView2> view;

  // Runs `script` in the page. When the runtime cannot and `fallback` is given, runs that
  // instead (once: its own failure is left alone).
  static void execute(const std::shared_ptr<Target>& target, const std::string& script,
                      std::string fallback = {}) {
    if (!target->view) return;
    const std::wstring source = to_wide(script);
    auto failed = [target, fallback = std::move(fallback)] {
      if (!fallback.empty()) execute(target, fallback);
    };
    const HRESULT asked = target->view->ExecuteScript(
        source.c_str(),
        handler<ICoreWebView2ExecuteScriptCompletedHandler>([failed](HRESULT result, LPCWSTR) {
          if (FAILED(result)) failed();
          return S_OK;
        }).Get());
    if (FAILED(asked)) failed();
  }
};

namespace {

// The failure callback of a command, from its message, so that an answer the runtime could not
// run still settles the page's promise; none for a message that names none.
std::optional<std::uint32_t> failure_callback(std::string_view text) {
  const channel::Json message = channel::Json::parse(text, nullptr, false);
  if (!message.is_object()) return std::nullopt;
  const auto found = message.find("error");
  if (found == message.end() || !found->is_number_unsigned() ||
      found->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max())
    return std::nullopt;
  return found->get<std::uint32_t>();
}

}  // namespace

MessageChannel::MessageChannel(const app::HostConfig& config, channel::Router& router)
    : config_(config), router_(router), target_(std::make_shared<Target>()) {}

MessageChannel::~MessageChannel() { detach(); }

const char* MessageChannel::entry_script() { return kEntryScript; }

HRESULT MessageChannel::install(ICoreWebView2* view, std::function<void(HRESULT)> installed) {
  target_->view = view;
  EventRegistrationToken token;
  HRESULT result = view->add_WebMessageReceived(
      handler<ICoreWebView2WebMessageReceivedEventHandler>(
          // Holds what it uses rather than the channel, which may be gone first.
          [&config = config_, &router = router_, target = target_](
              ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) {
            receive(config, router, target, sender, args);
            return S_OK;
          })
          .Get(),
      &token);
  if (FAILED(result)) return result;
  const std::wstring script = to_wide(kEntryScript);
  return view->AddScriptToExecuteOnDocumentCreated(
      script.c_str(), handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
                          [installed = std::move(installed)](HRESULT done, LPCWSTR) {
                            installed(done);
                            return S_OK;
                          })
                          .Get());
}

void MessageChannel::detach() { target_->view.Reset(); }

void MessageChannel::post_host_action(std::string_view action) {
  post_to_page(channel::host_action_script(action));
}

void MessageChannel::post_host_action(std::string_view action, std::int64_t at_ms) {
  post_to_page(channel::host_action_script(action, at_ms));
}

void MessageChannel::post_to_page(const std::string& script) {
  if (!target_->view) return;
  const std::string top = get_utf8([&](LPWSTR* out) { return target_->view->get_Source(out); });
  if (!is_web_origin(top, config_)) return;
  Target::execute(target_, script);
}

void MessageChannel::receive(const app::HostConfig& config, channel::Router& router,
                             const std::shared_ptr<Target>& target, ICoreWebView2* sender,
                             ICoreWebView2WebMessageReceivedEventArgs* args) {
  if (!target->view) return;
  // Messages of subframes reach a frame's own event, not this one; a page of another origin in
  // the view (which the navigation policy keeps out) is refused all the same.
  const std::string source = get_utf8([&](LPWSTR* out) { return args->get_Source(out); });
  const std::string top = get_utf8([&](LPWSTR* out) { return sender->get_Source(out); });
  if (!is_web_origin(source, config) || !is_web_origin(top, config)) return;
  LPWSTR raw = nullptr;
  const HRESULT got = args->TryGetWebMessageAsString(&raw);
  const CoString text(raw);
  if (FAILED(got) || !text) return;  // the entry function posts text only

  const std::string message = to_utf8(text.get());
  const auto error_id = failure_callback(message);
  channel::Sinks sinks;
  sinks.answer = [target, error_id](std::uint32_t id, std::string json) {
    std::string script = channel::answer_script(id, json);
    std::string fallback;
    if (error_id)
      fallback = channel::answer_script(
          *error_id,
          channel::json_text(channel::Json("the host's answer could not reach the page")));
    post_to_main([target, script = std::move(script), fallback = std::move(fallback)] {
      Target::execute(target, script, fallback);
    });
  };
  sinks.console_error = [target](std::string error) {
    std::string script = channel::console_error_script(error);
    post_to_main([target, script = std::move(script)] { Target::execute(target, script); });
  };
  router.route(message, sinks);
}

}  // namespace kelvra::platform
