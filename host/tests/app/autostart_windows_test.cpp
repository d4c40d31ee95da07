// Starting at login, against wine's own registry (HKCU of the test prefix).

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "app/autostart.hpp"

namespace kelvra::app {
namespace {

using channel::Json;

std::optional<std::wstring> read_string(const std::wstring& key, const std::wstring& name) {
  wchar_t text[1024] = {};
  DWORD size = sizeof text;
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, text,
                   &size) != ERROR_SUCCESS)
    return std::nullopt;
  return std::wstring(text);
}

bool has_value(const std::wstring& key, const std::wstring& name) {
  return RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_ANY, nullptr, nullptr,
                      nullptr) == ERROR_SUCCESS;
}

void write_approval(const AutostartPlace& place, BYTE state) {
  // As Task Manager writes it: the state, three zero bytes, then a FILETIME.
  BYTE data[12] = {state, 0, 0, 0, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x01};
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, place.approved_key.c_str(), place.value.c_str(),
                            REG_BINARY, data, sizeof data),
            ERROR_SUCCESS);
}

bool reads_on(const AutostartPlace& place) {
  const channel::Outcome answer = start_at_login(place);
  EXPECT_TRUE(answer.ok);
  return answer.ok && answer.value == Json(true);
}

// A value name of its own, so the test never touches a real installation's.
class StartAtLogin : public ::testing::Test {
 protected:
  StartAtLogin() {
    config_.product_name = "Kelvra autostart test";
    place_ = autostart_place(config_);
  }
  ~StartAtLogin() override {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, place_.run_key.c_str(), place_.value.c_str());
    RegDeleteKeyValueW(HKEY_CURRENT_USER, place_.approved_key.c_str(), place_.value.c_str());
  }
  void set(bool enabled) {
    const channel::Outcome answer = set_start_at_login(Json{{"enabled", enabled}}, config_, place_);
    ASSERT_TRUE(answer.ok) << answer.value.get<std::string>();
    EXPECT_EQ(answer.value, Json(nullptr));
  }

  HostConfig config_;
  AutostartPlace place_;
};

TEST_F(StartAtLogin, TheRunValueComesAndGoesWithTheQuotedPathOfTheRunningProgram) {
  EXPECT_EQ(place_.run_key, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run");
  EXPECT_EQ(place_.value, L"Kelvra autostart test");
  EXPECT_FALSE(reads_on(place_));

  set(true);
  wchar_t self[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  EXPECT_EQ(read_string(place_.run_key, place_.value), L"\"" + std::wstring(self) + L"\"");
  EXPECT_TRUE(reads_on(place_));
  // Again: the value is replaced, not added twice, and stays on.
  set(true);
  EXPECT_TRUE(reads_on(place_));

  set(false);
  EXPECT_FALSE(has_value(place_.run_key, place_.value));
  EXPECT_FALSE(reads_on(place_));
  // Turning off what is already off is no failure.
  set(false);
}

TEST_F(StartAtLogin, TaskManagersChoiceIsHonouredUntilTheUserTurnsItOnHere) {
  set(true);
  struct Case {
    BYTE state;
    bool on;
  };
  for (const Case c : {Case{0x03, false}, Case{0x07, false}, Case{0x02, true}, Case{0x06, true}}) {
    write_approval(place_, c.state);
    EXPECT_EQ(reads_on(place_), c.on) << "state " << int(c.state);
  }

  // Disabled in Task Manager, then turned on in Kelvra: on, with Task Manager's entry gone.
  write_approval(place_, 0x03);
  ASSERT_FALSE(reads_on(place_));
  set(true);
  EXPECT_TRUE(reads_on(place_));
  EXPECT_FALSE(has_value(place_.approved_key, place_.value));

  // Turned off here, the disabled entry goes too, so nothing of Kelvra's is left behind.
  write_approval(place_, 0x03);
  set(false);
  EXPECT_FALSE(has_value(place_.approved_key, place_.value));
}

TEST_F(StartAtLogin, RefusesAMalformedRequestAndAnUnknownProgram) {
  const channel::Outcome malformed = set_start_at_login(Json::object(), config_, place_);
  ASSERT_FALSE(malformed.ok);
  EXPECT_NE(malformed.value.get<std::string>().find("enabled"), std::string::npos)
      << malformed.value.get<std::string>();

  AutostartPlace unknown = place_;
  unknown.executable.clear();
  const channel::Outcome answer = set_start_at_login(Json{{"enabled", true}}, config_, unknown);
  ASSERT_FALSE(answer.ok);
  EXPECT_EQ(answer.value.get<std::string>(), "the program's path is not known");
  EXPECT_FALSE(has_value(place_.run_key, place_.value));
}

TEST(RunCommand, QuotesTheWholePath) {
  EXPECT_EQ(run_command(L"C:\\Users\\A B\\AppData\\Local\\Programs\\Kelvra\\kelvra.exe").value(),
            L"\"C:\\Users\\A B\\AppData\\Local\\Programs\\Kelvra\\kelvra.exe\"");
  EXPECT_EQ(run_command(L"C:\\K\u00e9lvra\\kelvra.exe").value(),
            L"\"C:\\K\u00e9lvra\\kelvra.exe\"");
  EXPECT_FALSE(run_command(L"kelvra.exe"));
}

}  // namespace
}  // namespace kelvra::app
