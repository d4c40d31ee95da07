/*
 * Checks what host_command answers to a greet message and to a command name it does not know. The
 * outcome carries a success flag and one JSON value, which holds the greeting on success and the
 * error text on failure, so the tests compare that same value in both cases.
 */
#include "app/host_commands.hpp"

#include <gtest/gtest.h>

namespace kelvra::app {
namespace {

using channel::Json;

TEST(Greet, GreetsByName) {
  for (const std::string name : {"Ada", "", "O'Brien \"quoted\" \u00e9"}) {
    const auto out = host_command("greet", {{"cmd", "greet"}, {"name", name}});
    ASSERT_TRUE(out.ok) << name;
    const std::string text = out.value.get<std::string>();
    EXPECT_TRUE(text.starts_with("Hello, " + name + "! ")) << text;
    // Something must follow the name and the "! ", but its wording is left open.
    EXPECT_GT(text.size(), ("Hello, " + name + "! ").size());
  }
}

TEST(Greet, BadNameArgumentFailsWithTheReason) {
  const std::string prefix = "invalid args `name` for command `greet`: ";
  struct Case {
    Json message;
    std::string reason;
  };
  const Case cases[] = {
      {{{"cmd", "greet"}}, "missing required key name"},
      {{{"cmd", "greet"}, {"name", nullptr}}, "invalid type: null, expected a string"},
      {{{"cmd", "greet"}, {"name", 5}}, "invalid type: integer `5`, expected a string"},
      {{{"cmd", "greet"}, {"name", -2}}, "invalid type: integer `-2`, expected a string"},
      {{{"cmd", "greet"}, {"name", 2.5}}, "invalid type: floating point `2.5`, expected a string"},
      {{{"cmd", "greet"}, {"name", true}}, "invalid type: boolean `true`, expected a string"},
      {{{"cmd", "greet"}, {"name", Json::array({"Ada"})}},
       "invalid type: sequence, expected a string"},
      {{{"cmd", "greet"}, {"name", {{"first", "Ada"}}}}, "invalid type: map, expected a string"},
  };
  for (const auto& c : cases) {
    const auto out = host_command("greet", c.message);
    EXPECT_FALSE(out.ok);
    // Whole numbers of either sign are reported as integer, 2.5 as floating point, and the
    // offending scalar is quoted.
    EXPECT_EQ(out.value, prefix + c.reason);
  }
}

TEST(Greet, OtherNamesAreNotFound) {
  // The lookup is exact, so case and a trailing space matter. The name is echoed unchanged: the
  // empty one gives "command  not found" with two spaces.
  for (const std::string cmd : {"Greet", "greet ", "", "plugin:sql|load"}) {
    const auto out = host_command(cmd, {{"cmd", cmd}, {"name", "Ada"}});
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.value, "command " + cmd + " not found");
  }
}

}  // namespace
}  // namespace kelvra::app
