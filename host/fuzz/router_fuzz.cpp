// Arbitrary bytes as the text the page posts. Every message must end in exactly one answer, to
// one of its own two ids, or in exactly one console error and no answer, however the plug-in
// behind it behaves.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/host_commands.hpp"
#include "channel/answer_script.hpp"
#include "channel/router.hpp"
#include "check.hpp"

namespace {

using kelvra::channel::Json;
using kelvra::channel::Outcome;
using kelvra::channel::Reply;
using kelvra::fuzz::check;

// Stands in for the database bridge and, by command word, misbehaves in each way a plug-in can.
class UnrulyPlugin : public kelvra::channel::Plugin {
 public:
  void handle(const std::string& command, const Json& message, Reply reply) override {
    if (command == "twice") {
      reply(Outcome::success(1));
      reply(Outcome::failure("again"));
    } else if (command == "never") {
      // Dropping the reply unanswered must still answer once.
    } else if (command == "throw") {
      throw std::runtime_error("plugin threw");
    } else if (command == "answer-then-throw") {
      reply(Outcome::success(message));
      throw std::logic_error("after answering");
    } else if (command == "thread") {
      std::thread([reply] { reply(Outcome::success("from a worker")); }).join();
    } else if (command == "race") {
      std::thread a([reply] { reply(Outcome::success("a")); });
      std::thread b([reply] { reply(Outcome::failure("b")); });
      a.join();
      b.join();
    } else {
      reply(Outcome::success({{"word", command}, {"db", message.value("db", Json())}}));
    }
  }
};

kelvra::channel::Router& router() {
  static kelvra::channel::Router* instance = [] {
    auto* r = new kelvra::channel::Router();
    r->add_plugin("sql", std::make_shared<UnrulyPlugin>());
    r->set_command_handler([](const std::string& cmd, const Json& message) {
      return kelvra::app::host_command(cmd, message, [](const kelvra::app::Notification&) {});
    });
    return r;
  }();
  return *instance;
}

struct Seen {
  std::mutex mutex;
  std::vector<std::pair<std::uint32_t, Json>> answers;
  std::vector<std::string> console_errors;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto seen = std::make_shared<Seen>();
  kelvra::channel::Sinks sinks;
  sinks.answer = [seen](std::uint32_t id, std::string json) {
    // The text goes to the page as it is: it must be one JSON value, and the parser rejects
    // invalid UTF-8 as well.
    Json value = Json::parse(json, nullptr, /*allow_exceptions=*/false);
    check(!value.is_discarded(), "the answer is JSON text");
    std::lock_guard lock(seen->mutex);
    seen->answers.emplace_back(id, std::move(value));
  };
  sinks.console_error = [seen](std::string error) {
    std::lock_guard lock(seen->mutex);
    seen->console_errors.push_back(std::move(error));
  };

  router().route(text, sinks);

  // Every path above answers before route() returns (workers are joined), so the count is final.
  std::lock_guard lock(seen->mutex);
  check(seen->answers.size() + seen->console_errors.size() == 1,
        "exactly one answer or one console error");
  if (!seen->console_errors.empty()) {
    check(!seen->console_errors[0].empty(), "a console error says what is wrong");
    // The console script must be buildable for any text, including invalid UTF-8.
    check(!kelvra::channel::console_error_script(seen->console_errors[0]).empty(),
          "console script built");
    return 0;
  }

  const auto& [id, value] = seen->answers[0];
  const Json message = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  check(message.is_object(), "only a JSON object is answered");
  const Json& callback = message.at("callback");
  const Json& error = message.at("error");
  check(callback.is_number_unsigned() && error.is_number_unsigned(),
        "answered ids are unsigned integers");
  const bool to_callback = id == callback.get<std::uint64_t>();
  const bool to_error = id == error.get<std::uint64_t>();
  check(to_callback || to_error, "the answer goes to one of the message's own ids");
  if (!to_callback) check(value.is_string(), "a failure value is one text");
  const std::string script = kelvra::channel::answer_script(id, value.dump());
  check(script.find("\"_" + std::to_string(id) + "\"") != std::string::npos,
        "the script names the callback");
  return 0;
}
