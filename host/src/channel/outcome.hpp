#pragma once
// What a command answers, and the one-shot handle through which it answers.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "channel/json.hpp"

namespace kelvra::channel {

// JSON text that a command wrote itself, well formed and valid UTF-8, so it goes to the page as
// it is. A large answer saves building a value tree only to write it out again.
class JsonText {
 public:
  explicit JsonText(std::string text) : text_(std::move(text)) {}
  const std::string& str() const& { return text_; }
  std::string str() && { return std::move(text_); }

 private:
  std::string text_;
};

// A command's answer: its value on success, one error text on failure. A success may carry its
// value as `text` instead, in which case `value` is unused.
struct Outcome {
  bool ok = false;
  Json value;
  std::optional<JsonText> text;

  static Outcome success(Json v) { return {true, std::move(v), std::nullopt}; }
  static Outcome success(JsonText t) { return {true, Json(), std::move(t)}; }
  static Outcome failure(std::string text) { return {false, Json(std::move(text)), std::nullopt}; }

  // The answer's JSON text.
  std::string json() && {
    if (text) return std::move(*text).str();
    return json_text(value);
  }
};

// Answers one command exactly once. Copies share the duty; the first call wins and later calls
// are ignored. If every copy is dropped unanswered, the command is failed so the page's promise
// never hangs. Safe to call from any thread; the sink decides where the answer is delivered.
class Reply {
 public:
  using Sink = std::function<void(Outcome)>;

  explicit Reply(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

  void operator()(Outcome outcome) const { state_->send(std::move(outcome)); }

 private:
  struct State {
    explicit State(Sink s) : sink(std::move(s)) {}
    ~State() {
      if (!done && sink) sink(Outcome::failure("command ended without an answer"));
    }
    void send(Outcome outcome) {
      Sink s;
      {
        std::lock_guard lock(mutex);
        if (done) return;
        done = true;
        s = std::move(sink);
      }
      if (s) s(std::move(outcome));
    }
    std::mutex mutex;
    bool done = false;
    Sink sink;
  };
  std::shared_ptr<State> state_;
};

}  // namespace kelvra::channel
