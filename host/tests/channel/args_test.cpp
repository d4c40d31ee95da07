/*
 * Checks how Args reads a named argument from a command message and how it words the refusal when
 * the value has the wrong kind. One table drives three readers, string, list and optional_string,
 * over the same value of `db`, so their different treatment of absent and null values can be
 * compared row by row. The remaining tests cover messages that are not objects and the fixed
 * wording of the error prefix.
 */
#include "channel/args.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kelvra::channel {
namespace {

using Json = nlohmann::json;

// What each reader makes of one given value of `key` (absent when `given` is discarded).
struct Case {
  const char* label;
  Json given;
  std::string as_string;    // the value, or the reason after the invalid-args prefix
  std::string as_list;      // "ok", or the reason
  std::string as_optional;  // the value, "none", or the reason
};

// Stands for "leave the key out", which a null could not do: null is a row of its own, and the
// string reader words the two differently.
const Json kAbsent = Json(Json::value_t::discarded);

// The string inside a reason is shown in escaped form, so a quote appears as \" and a newline as
// \n, while the accepted value itself comes back unescaped. For optional_string both absent and
// null mean "none", but a value of another type is still an error.
const Case kCases[] = {
    {"absent", kAbsent, "missing required key db", "missing required key db", "none"},
    {"null", nullptr, "invalid type: null, expected a string",
     "invalid type: null, expected a sequence", "none"},
    {"text", "sqlite:a.db", "sqlite:a.db",
     "invalid type: string \"sqlite:a.db\", expected a sequence", "sqlite:a.db"},
    {"quoted text", "say \"hi\"\n", "say \"hi\"\n",
     "invalid type: string \"say \\\"hi\\\"\\n\", expected a sequence", "say \"hi\"\n"},
    {"true", true, "invalid type: boolean `true`, expected a string",
     "invalid type: boolean `true`, expected a sequence",
     "invalid type: boolean `true`, expected a string"},
    {"integer", 5, "invalid type: integer `5`, expected a string",
     "invalid type: integer `5`, expected a sequence",
     "invalid type: integer `5`, expected a string"},
    {"negative integer", -2, "invalid type: integer `-2`, expected a string",
     "invalid type: integer `-2`, expected a sequence",
     "invalid type: integer `-2`, expected a string"},
    {"fraction", 2.5, "invalid type: floating point `2.5`, expected a string",
     "invalid type: floating point `2.5`, expected a sequence",
     "invalid type: floating point `2.5`, expected a string"},
    {"list", Json::array({"a"}), "invalid type: sequence, expected a string", "ok",
     "invalid type: sequence, expected a string"},
    {"object", Json{{"k", 1}}, "invalid type: map, expected a string",
     "invalid type: map, expected a sequence", "invalid type: map, expected a string"},
};

TEST(Args, EachReaderAcceptsItsKindAndNamesWhatItGotInstead) {
  const std::string prefix = "invalid args `db` for command `load`: ";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    Json message = {{"cmd", "plugin:sql|load"}};
    if (!c.given.is_discarded()) message["db"] = c.given;
    const Args args(message, "load");

    const auto text = args.string("db");
    // Only a string is accepted here, so every other row expects the prefix in front of its
    // reason.
    EXPECT_EQ(text ? text.value() : text.error(),
              c.given.is_string() ? c.as_string : prefix + c.as_string);

    const auto list = args.list("db");
    // The word "ok" stands in for success on both sides, since a list has no text to compare; its
    // contents are checked just below.
    EXPECT_EQ(list ? "ok" : list.error(), c.as_list == "ok" ? "ok" : prefix + c.as_list);
    if (list) {
      EXPECT_EQ(list.value(), c.given);
    }

    const auto optional = args.optional_string("db");
    // Two outcomes carry no prefix: a string that was read and an accepted absence.
    const bool fine = c.given.is_string() || c.as_optional == "none";
    EXPECT_EQ(optional ? optional.value().value_or("none") : optional.error(),
              fine ? c.as_optional : prefix + c.as_optional);
  }
}

TEST(Args, AMessageThatIsNoObjectHasNoArguments) {
  // The array even contains a plausible value, yet it has no key to find it by, so the required
  // reader reports the key as missing and the optional one reports no value.
  for (const Json& message : {Json::array({"sqlite:a.db"}), Json("db"), Json(nullptr)}) {
    const Args args(message, "load");
    EXPECT_EQ(args.string("db").error(),
              "invalid args `db` for command `load`: missing required key db");
    EXPECT_EQ(args.optional_string("db").value(), std::nullopt);
  }
}

TEST(Args, InvalidArgsTextNamesKeyThenCommand) {
  EXPECT_EQ(invalid_args("title", "notify", "not valid UTF-8"),
            "invalid args `title` for command `notify`: not valid UTF-8");
  EXPECT_EQ(Args(Json::object(), "greet").invalid("name", "why"),
            "invalid args `name` for command `greet`: why");
}

}  // namespace
}  // namespace kelvra::channel
