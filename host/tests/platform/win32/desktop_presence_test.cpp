// The program outside its window: the notification-area icon and the taskbar button of the real
// shell window, fed by the page's showPresence through the router as main.cpp wires it, against
// a double of the WebView2 runtime. Every call to the notification area is recorded and passed
// on to wine's own Shell_NotifyIconW; the taskbar's list and the system's media controls, which
// wine lacks, are doubles on the SDK's own headers (ITaskbarList3; the media controls in C).

#include "app/desktop_presence.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/host_commands.hpp"
#include "assets/asset_handler.hpp"
#include "assets/asset_table.hpp"
#include "channel/answer_script.hpp"
#include "channel/router.hpp"
#include "platform/desktop_presence.hpp"
#include "platform/notifier.hpp"
#include "platform/win32/fake_media_transport.h"
#include "platform/win32/fake_webview2.hpp"
#include "platform/win32/main_thread.hpp"
#include "platform/win32/media_keys.hpp"
#include "platform/win32/notification_icon.hpp"
#include "platform/win32/shell.hpp"
#include "platform/win32/taskbar_progress.hpp"
#include "support/temp_dir.hpp"

namespace kelvra::platform {
namespace {

using testing::FakeRuntime;

struct Call {
  DWORD message;
  UINT flags;
  std::wstring tip;
  std::wstring info;
  UINT version;
  std::uint64_t at;  // GetTickCount64
  BOOL result;
};

std::vector<Call>& calls() {
  static std::vector<Call> recorded;
  return recorded;
}

// When set, the notification area refuses new icons, as one that is not there (yet) does.
bool refuse_icons = false;

BOOL WINAPI record(DWORD message, PNOTIFYICONDATAW data) {
  const BOOL result = refuse_icons && message == NIM_ADD ? FALSE : Shell_NotifyIconW(message, data);
  calls().push_back(
      {message, data->uFlags, data->szTip, data->szInfo, data->uVersion, GetTickCount64(), result});
  return result;
}

std::vector<Call> calls_of(DWORD message) {
  std::vector<Call> found;
  for (const Call& call : calls())
    if (call.message == message) found.push_back(call);
  return found;
}

// The tooltips the notification area was given, in order: on adding and on each change.
std::vector<std::wstring> tooltips() {
  std::vector<std::wstring> found;
  for (const Call& call : calls())
    if ((call.message == NIM_ADD || call.message == NIM_MODIFY) && (call.flags & NIF_TIP))
      found.push_back(call.tip);
  return found;
}

// Records the calls the shell makes on the taskbar's list, as "state <TBPFLAG>" and
// "value <completed>/<total>".
class FakeTaskbarList final : public ComObject<ITaskbarList3> {
 public:
  std::vector<std::string> calls;
  HWND window = nullptr;

  HRESULT STDMETHODCALLTYPE HrInit() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE AddTab(HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DeleteTab(HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ActivateTab(HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE MarkFullscreenWindow(HWND, BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetProgressValue(HWND hwnd, ULONGLONG done, ULONGLONG total) override {
    window = hwnd;
    calls.push_back("value " + std::to_string(done) + "/" + std::to_string(total));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetProgressState(HWND hwnd, TBPFLAG state) override {
    window = hwnd;
    calls.push_back("state " + std::to_string(static_cast<int>(state)));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RegisterTab(HWND, HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE UnregisterTab(HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetTabOrder(HWND, HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetTabActive(HWND, HWND, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ThumbBarAddButtons(HWND, UINT, LPTHUMBBUTTON) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ThumbBarUpdateButtons(HWND, UINT, LPTHUMBBUTTON) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ThumbBarSetImageList(HWND, HIMAGELIST) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetOverlayIcon(HWND, HICON, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetThumbnailTooltip(HWND, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetThumbnailClip(HWND, RECT*) override { return S_OK; }
};

struct MenuItem {
  UINT command;
  std::wstring label;
  bool enabled;
  bool operator==(const MenuItem&) const = default;
};

std::ostream& operator<<(std::ostream& out, const MenuItem& item) {
  return out << item.command << " " << to_utf8(item.label) << (item.enabled ? "" : " (disabled)");
}

std::vector<MenuItem> items_of(HMENU menu) {
  std::vector<MenuItem> items;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    if (state & MF_SEPARATOR) {
      items.push_back({0, L"-", true});
      continue;
    }
    wchar_t label[64] = {};
    GetMenuStringW(menu, static_cast<UINT>(i), label, 64, MF_BYPOSITION);
    items.push_back({GetMenuItemID(menu, i), label, !(state & (MF_GRAYED | MF_DISABLED))});
  }
  return items;
}

class DesktopPresenceTest : public ::testing::Test {
 protected:
  DesktopPresenceTest()
      : table_(entries_),
        handler_(table_, config_.scheme, diagnostics_),
        shell_(config_, router_, handler_, ShellSeams{&FakeRuntime::create_environment, nullptr},
               nullptr) {
    calls().clear();
    refuse_icons = false;
    set_notify_icon_call(record);
    set_taskbar_list_factory([this] { return taskbar_; });
    fake_media_install();
    router_.set_command_handler([notifier = desktop_notifier(config_)](
                                    const std::string& cmd, const channel::Json& message) {
      return app::host_command(cmd, message, notifier);
    });
    router_.add_command("showPresence", [presence = desktop_presence(config_)](
                                            const channel::Json& message, channel::Reply reply) {
      reply(app::show_presence(message, presence.show));
    });
  }
  ~DesktopPresenceTest() override {
    router_.shutdown();
    set_notify_icon_call(nullptr);
    set_taskbar_list_factory(nullptr);
    fake_media_uninstall();
  }

  void open() {
    options_.data_dir = home_.path() / "webview";
    ASSERT_TRUE(shell_.open(options_));
    runtime_.settle();
    icon_ = notification_icon(config_);
    ASSERT_NE(icon_->window(), nullptr);
    ASSERT_TRUE(icon_->present()) << "the notification area refused the icon";
  }

  // The page sends its presence as useDesktopPresence does, and it reaches the icon.
  void send(const app::DesktopPresence& presence) {
    channel::Json sounds = channel::Json::array();
    for (const std::string& sound : presence.sounds) sounds.push_back(sound);
    const channel::Json message{{"cmd", "showPresence"},
                                {"callback", ++callback_},
                                {"error", ++callback_},
                                {"label", presence.label},
                                {"tooltip", presence.tooltip},
                                {"canStartTimer", presence.can_start_timer},
                                {"canPauseTimer", presence.can_pause_timer},
                                {"sounds", sounds},
                                {"soundsPlaying", presence.sounds_playing},
                                {"keepRunning", presence.keep_running},
                                {"progress", presence.progress ? channel::Json(*presence.progress)
                                                               : channel::Json(nullptr)}};
    const std::size_t answered = runtime_.executed.size();
    runtime_.post_message(L"https://kelvra.localhost/", to_wide(message.dump()));
    runtime_.settle([&] { return runtime_.executed.size() > answered; });
    ASSERT_GT(runtime_.executed.size(), answered);
    ASSERT_NE(runtime_.executed.back().find("_" + std::to_string(callback_ - 1)), std::string::npos)
        << "showPresence failed: " << runtime_.executed.back();
  }

  std::vector<MenuItem> menu() const {
    HMENU menu = icon_->make_menu();
    std::vector<MenuItem> items = items_of(menu);
    DestroyMenu(menu);
    return items;
  }

  // Scripts the page was asked to run, apart from the answers to its own commands.
  std::vector<std::string> host_actions() const {
    std::vector<std::string> actions;
    for (const std::string& script : runtime_.executed)
      if (script.starts_with("document.dispatchEvent")) actions.push_back(script);
    return actions;
  }

  void click(UINT event) {
    SendMessageW(icon_->window(), kNotificationMessage, 0, MAKELPARAM(event, kNotificationIconId));
    runtime_.settle();
  }

  void command(UINT id) {
    SendMessageW(icon_->window(), WM_COMMAND, id, 0);
    runtime_.settle();
  }

  test_support::TempDir home_;
  MainThread main_thread_;
  FakeRuntime runtime_;
  app::HostConfig config_;
  std::vector<assets::AssetEntry> entries_;
  assets::AssetTable table_;
  std::ostringstream diagnostics_;
  assets::AssetHandler handler_;
  channel::Router router_;
  WebViewOptions options_;
  Shell shell_;
  std::shared_ptr<NotificationIcon> icon_;
  ComPtr<FakeTaskbarList> taskbar_ = make_com<FakeTaskbarList>();
  int callback_ = 100;
};

app::DesktopPresence presence_of(std::string label, std::string tooltip, bool can_start,
                                 bool can_pause, std::vector<std::string> sounds, bool playing,
                                 std::optional<double> progress = std::nullopt) {
  app::DesktopPresence presence;
  presence.progress = progress;
  presence.label = std::move(label);
  presence.tooltip = std::move(tooltip);
  presence.can_start_timer = can_start;
  presence.can_pause_timer = can_pause;
  presence.sounds = std::move(sounds);
  presence.sounds_playing = playing;
  return presence;
}

const app::DesktopPresence kRunning =
    presence_of("24:13", "24:13 left \u00b7 Pomodoro \u00b7 Write the report", false, true,
                {"Rain", "Fire"}, true, 0.0348);
const app::DesktopPresence kTaskChosen = presence_of("", "Pomodoro", true, false, {"Rain"}, false);

TEST_F(DesktopPresenceTest, TheIconCarriesTheLatestTooltipAtMostOnceASecondAndComesBack) {
  open();
  const auto added = calls_of(NIM_ADD);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].tip, L"Kelvra");
  EXPECT_TRUE(added[0].flags & NIF_SHOWTIP);
  const auto version = calls_of(NIM_SETVERSION);
  ASSERT_EQ(version.size(), 1u);
  EXPECT_EQ(version[0].version, static_cast<UINT>(NOTIFYICON_VERSION_4));

  app::DesktopPresence presence = kRunning;
  send(presence);
  const std::wstring first = L"24:13 left \u00b7 Pomodoro \u00b7 Write the report";
  runtime_.settle([&] { return tooltips().size() == 2; });
  ASSERT_EQ(tooltips(), (std::vector<std::wstring>{L"Kelvra", first}));

  // Two changes within the second: only the later reaches the notification area, a second
  // after the one before.
  presence.label = "24:12";
  presence.tooltip = "24:12 left \u00b7 Pomodoro \u00b7 Write the report";
  send(presence);
  presence.label = "24:11";
  presence.tooltip = "24:11 left \u00b7 Pomodoro \u00b7 Write the report";
  send(presence);
  const std::wstring third = L"24:11 left \u00b7 Pomodoro \u00b7 Write the report";
  runtime_.settle([&] { return tooltips().size() == 3; });
  ASSERT_EQ(tooltips(), (std::vector<std::wstring>{L"Kelvra", first, third}));
  const auto modified = calls_of(NIM_MODIFY);
  ASSERT_EQ(modified.size(), 2u);
  EXPECT_GE(modified[1].at - modified[0].at, 990u);

  // The same text again changes nothing; neither does a change the tooltip does not show.
  presence.sounds_playing = false;
  send(presence);
  send(presence);
  runtime_.settle();
  EXPECT_EQ(tooltips().size(), 3u);

  // Explorer restarted: the icon is added again, with the tooltip it had.
  SendMessageW(icon_->window(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  const auto again = calls_of(NIM_ADD);
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[1].tip, third);
  EXPECT_EQ(calls_of(NIM_SETVERSION).size(), 2u);
  EXPECT_TRUE(icon_->present());
}

TEST_F(DesktopPresenceTest, TheBalloonGoesThroughTheSameIcon) {
  open();
  // The notifier made in main.cpp before the window existed is the same icon.
  desktop_notifier(config_)({"Time for a break", "5 minutes"});
  EXPECT_EQ(calls_of(NIM_ADD).size(), 1u);
  const auto balloons = calls_of(NIM_MODIFY);
  ASSERT_EQ(balloons.size(), 1u);
  EXPECT_TRUE(balloons[0].flags & NIF_INFO);
  EXPECT_EQ(balloons[0].info, L"5 minutes");
}

TEST_F(DesktopPresenceTest, TheMenuHasTheLinuxItemsEnabledByTheSameRules) {
  open();
  const MenuItem separator{0, L"-", true};
  const MenuItem quit{kQuitCommand, L"Quit", true};
  const MenuItem hide{kHideWindowCommand, L"Hide Kelvra", true};
  // Before the page says anything, its actions are off.
  EXPECT_EQ(menu(), (std::vector<MenuItem>{
                        hide, {kStartTimerCommand, L"Start timer", false}, separator, quit}));

  struct Case {
    const char* what;
    app::DesktopPresence presence;
    std::vector<MenuItem> items;
  };
  const Case cases[] = {
      {"no task chosen, no mix",
       presence_of("", "Pomodoro", false, false, {}, false),
       {hide, {kStartTimerCommand, L"Start timer", false}, separator, quit}},
      {"a task, a paused mix",
       kTaskChosen,
       {hide,
        {kStartTimerCommand, L"Start timer", true},
        {kPlaySoundsCommand, L"Play sounds", true},
        separator,
        quit}},
      {"running, the mix playing",
       kRunning,
       {hide,
        {kPauseTimerCommand, L"Pause timer", true},
        {kPauseSoundsCommand, L"Pause sounds", true},
        separator,
        quit}},
  };
  for (const Case& c : cases) {
    send(c.presence);
    EXPECT_EQ(menu(), c.items) << c.what;
  }

  ShowWindow(shell_.window(), SW_HIDE);
  EXPECT_EQ(menu().front(), (MenuItem{kShowWindowCommand, L"Show Kelvra", true}));

  // A right click opens that menu as a real popup; a timer inside the popup's own loop reads it
  // and closes it (after 10 s at most, so a popup that never shows fails rather than hangs).
  static std::vector<MenuItem> popped;
  static int ticks;
  popped.clear();
  ticks = 0;
  SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR timer, DWORD) {
    HWND popup = FindWindowW(L"#32768", nullptr);
    const auto menu =
        popup ? reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0)) : nullptr;
    if (menu) popped = items_of(menu);
    if (menu || ++ticks > 200) {
      KillTimer(nullptr, timer);
      EndMenu();
    }
  });
  click(WM_CONTEXTMENU);
  EXPECT_EQ(popped, menu());
}

TEST_F(DesktopPresenceTest, TheMenusCommandsReachThePageOnlyWhileEnabled) {
  open();
  send(kTaskChosen);
  // Not offered now: nothing reaches the page.
  command(kPauseTimerCommand);
  command(kPauseSoundsCommand);
  EXPECT_TRUE(host_actions().empty());

  command(kStartTimerCommand);
  command(kPlaySoundsCommand);
  send(kRunning);
  command(kPauseTimerCommand);
  command(kPauseSoundsCommand);
  EXPECT_EQ(host_actions(), (std::vector<std::string>{channel::host_action_script("startTimer"),
                                                      channel::host_action_script("playSounds"),
                                                      channel::host_action_script("pauseTimer"),
                                                      channel::host_action_script("pauseSounds")}));
}

TEST_F(DesktopPresenceTest, ALeftClickShowsOrHidesTheWindow) {
  open();
  HWND window = shell_.window();
  ASSERT_TRUE(IsWindowVisible(window));
  click(NIN_SELECT);
  EXPECT_FALSE(IsWindowVisible(window));
  click(NIN_SELECT);
  EXPECT_TRUE(IsWindowVisible(window));
  // A minimized window comes back rather than going.
  ShowWindow(window, SW_MINIMIZE);
  runtime_.settle();
  click(NIN_KEYSELECT);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_FALSE(IsIconic(window));
  EXPECT_EQ(shell_.window(), window);
}

TEST_F(DesktopPresenceTest, WithKeepRunningClosingHidesAndTheProgramGoesOn) {
  open();
  HWND window = shell_.window();
  app::DesktopPresence presence = kRunning;
  presence.keep_running = true;
  send(presence);

  SendMessageW(window, WM_CLOSE, 0, 0);
  runtime_.settle();
  EXPECT_EQ(shell_.window(), window);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_FALSE(runtime_.controller_closed);
  EXPECT_TRUE(calls_of(NIM_DELETE).empty());
  // The page goes on: its timer still reaches the icon.
  presence.label = "20:00";
  presence.tooltip = "20:00 left \u00b7 Pomodoro \u00b7 Write the report";
  send(presence);
  runtime_.settle([&] { return tooltips().back().starts_with(L"20:00"); });
  EXPECT_TRUE(tooltips().back().starts_with(L"20:00"));

  // Show brings it back, and so does a second start.
  command(kShowWindowCommand);
  EXPECT_TRUE(IsWindowVisible(window));
  SendMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_FALSE(IsWindowVisible(window));
  SendMessageW(window, kBringForward, 0, 0);
  EXPECT_TRUE(IsWindowVisible(window));

  // Quit ends the program whatever the setting says, and the icon goes with the window.
  command(kQuitCommand);
  EXPECT_EQ(shell_.window(), nullptr);
  EXPECT_TRUE(runtime_.controller_closed);
  EXPECT_EQ(calls_of(NIM_DELETE).size(), 1u);
}

TEST_F(DesktopPresenceTest, AHiddenWindowComesBackWhenTheIconCannotBeAddedAgain) {
  open();
  app::DesktopPresence presence = kRunning;
  presence.keep_running = true;
  send(presence);
  HWND window = shell_.window();
  SendMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_FALSE(IsWindowVisible(window));

  refuse_icons = true;
  SendMessageW(icon_->window(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  runtime_.settle();
  EXPECT_FALSE(icon_->present());
  EXPECT_TRUE(IsWindowVisible(window));
  // With no icon to hide into, closing ends the program even with keep running on.
  SendMessageW(window, WM_CLOSE, 0, 0);
  runtime_.settle();
  EXPECT_EQ(shell_.window(), nullptr);
}

TEST_F(DesktopPresenceTest, WithoutKeepRunningClosingEndsTheProgram) {
  open();
  send(kRunning);
  SendMessageW(shell_.window(), WM_CLOSE, 0, 0);
  runtime_.settle();
  EXPECT_EQ(shell_.window(), nullptr);
  EXPECT_TRUE(runtime_.controller_closed);
  EXPECT_EQ(calls_of(NIM_DELETE).size(), 1u);
  // A balloon after that adds no icon again.
  desktop_notifier(config_)({"Time for a break", "5 minutes"});
  EXPECT_EQ(calls_of(NIM_ADD).size(), 1u);
}

TEST_F(DesktopPresenceTest, TheTaskbarButtonFillsWhileRunningShowsPausedAndIsEmptyWhenStopped) {
  open();
  send(kRunning);
  // Nothing before the button exists.
  EXPECT_TRUE(taskbar_->calls.empty());
  const UINT button_created = RegisterWindowMessageW(L"TaskbarButtonCreated");
  SendMessageW(shell_.window(), button_created, 0, 0);
  EXPECT_EQ(taskbar_->window, shell_.window());
  EXPECT_EQ(taskbar_->calls, (std::vector<std::string>{"state 2", "value 35/1000"}));

  struct Case {
    const char* what;
    app::DesktopPresence presence;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"a second later",
       presence_of("24:12", "Pomodoro", false, true, {}, false, 0.0352),
       {}},  // the same per mille: no call
      {"further on",
       presence_of("12:30", "Pomodoro", false, true, {}, false, 0.5),
       {"value 500/1000"}},
      {"paused",
       presence_of("12:30", "Pomodoro (paused)", true, false, {}, false, 0.5),
       {"state 8", "value 500/1000"}},
      {"running again",
       presence_of("12:29", "Pomodoro", false, true, {}, false, 0.5007),
       {"state 2", "value 501/1000"}},
      {"stopped", presence_of("", "Pomodoro", true, false, {}, false), {"state 0"}},
      {"still stopped, the mix changed",
       presence_of("", "Pomodoro", true, false, {"Rain"}, true),
       {}},
      {"a break starts",
       presence_of("05:00", "Short break", false, true, {}, false, 0.0),
       {"state 2", "value 0/1000"}},
  };
  for (const Case& c : cases) {
    taskbar_->calls.clear();
    send(c.presence);
    EXPECT_EQ(taskbar_->calls, c.calls) << c.what;
  }

  // Explorer restarted: the new button gets the state again.
  taskbar_->calls.clear();
  SendMessageW(shell_.window(), button_created, 0, 0);
  EXPECT_EQ(taskbar_->calls, (std::vector<std::string>{"state 2", "value 0/1000"}));
  // After the window is gone, nothing more reaches the button.
  DestroyWindow(shell_.window());
  taskbar_->calls.clear();
  desktop_presence(config_).show(kRunning);
  EXPECT_TRUE(taskbar_->calls.empty());
}

// The calls the media controls got since the last look, one a line.
std::vector<std::string> media_calls() {
  std::vector<std::string> lines;
  std::istringstream calls(fake_media_calls());
  for (std::string line; std::getline(calls, line);) lines.push_back(line);
  fake_media_clear();
  return lines;
}

// The overlay's picture as kelvra.exe (and this test) carries it.
std::string art_line() {
  HRSRC art = FindResourceW(nullptr, L"MEDIA_ART", MAKEINTRESOURCEW(10));
  return art ? "Thumbnail PNG " + std::to_string(SizeofResource(nullptr, art)) + " bytes"
             : "no MEDIA_ART resource";
}

TEST_F(DesktopPresenceTest, TheMediaOverlayShowsTheMixAndItsStateRunningPausedStopped) {
  open();
  EXPECT_EQ(fake_media_window(), shell_.window());
  EXPECT_TRUE(media_keys(config_)->present());
  // Before the page says anything: nothing to play, the program's name and its icon.
  EXPECT_EQ(media_calls(), (std::vector<std::string>{
                               "ButtonPressed added", "IsEnabled 1", "PlaybackStatus Stopped",
                               "IsPlayEnabled 0", "IsPauseEnabled 0", "Type Music", "Title Kelvra",
                               "Artist Kelvra", art_line(), "Update"}));

  const auto shown = [](const char* status, bool play, bool pause, const char* title) {
    return std::vector<std::string>{std::string("PlaybackStatus ") + status,
                                    std::string("IsPlayEnabled ") + (play ? "1" : "0"),
                                    std::string("IsPauseEnabled ") + (pause ? "1" : "0"),
                                    "Type Music",
                                    std::string("Title ") + title,
                                    "Artist Kelvra",
                                    "Update"};
  };
  struct Case {
    const char* what;
    app::DesktopPresence presence;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"running with a mix", kRunning, shown("Playing", false, true, "Rain, Fire")},
      {"a second later", presence_of("24:12", "Pomodoro", false, true, {"Rain", "Fire"}, true), {}},
      {"the mix paused", presence_of("24:12", "Pomodoro", false, true, {"Rain", "Fire"}, false),
       shown("Paused", true, false, "Rain, Fire")},
      {"another mix, paused", presence_of("24:11", "Pomodoro", false, true, {"Water"}, false),
       shown("Paused", true, false, "Water")},
      {"the timer paused, the mix plays",
       presence_of("24:11", "Pomodoro (paused)", true, false, {"Water"}, true),
       shown("Playing", false, true, "Water")},
      {"no mix", presence_of("", "Pomodoro", true, false, {}, false),
       shown("Stopped", false, false, "Kelvra")},
  };
  for (const Case& c : cases) {
    send(c.presence);
    EXPECT_EQ(media_calls(), c.calls) << c.what;
  }

  // The window goes, and the controls with it: nothing of the double is held any more.
  DestroyWindow(shell_.window());
  EXPECT_EQ(media_calls(), (std::vector<std::string>{"ButtonPressed removed", "IsEnabled 0"}));
  EXPECT_EQ(fake_media_references(), 0);
  EXPECT_FALSE(fake_media_press(kFakeMediaStop));
}

TEST_F(DesktopPresenceTest, TheMediaKeysPlayAndPauseTheMixThroughThePage) {
  open();
  const auto actions_after = [&](std::size_t count) {
    runtime_.settle([&] { return host_actions().size() >= count; });
    return host_actions();
  };
  const std::string play = channel::host_action_script("playSounds");
  const std::string pause = channel::host_action_script("pauseSounds");

  // Nothing to play yet: the system has no button to raise.
  EXPECT_FALSE(fake_media_press_play_pause());
  send(kTaskChosen);  // a mix, paused
  EXPECT_FALSE(fake_media_press(kFakeMediaPause));
  ASSERT_TRUE(fake_media_press_play_pause());
  EXPECT_EQ(actions_after(1), (std::vector<std::string>{play}));

  send(kRunning);  // the mix plays
  EXPECT_FALSE(fake_media_press(kFakeMediaPlay));
  ASSERT_TRUE(fake_media_press_play_pause());
  EXPECT_EQ(actions_after(2), (std::vector<std::string>{play, pause}));
  // The keyboard's stop key keeps the mix, as pausing does.
  ASSERT_TRUE(fake_media_press(kFakeMediaStop));
  EXPECT_EQ(actions_after(3), (std::vector<std::string>{play, pause, pause}));

  send(presence_of("24:10", "Pomodoro", false, true, {"Rain", "Fire"}, false));
  ASSERT_TRUE(fake_media_press(kFakeMediaPlay));
  EXPECT_EQ(actions_after(4), (std::vector<std::string>{play, pause, pause, play}));
}

// Wine has no media controls at all, and Windows may refuse them for a window. Either way the
// program goes on as before, with no dialog and nothing left behind.
void expect_goes_on_without_media_controls(const std::function<void()>& send_running) {
  send_running();
  EXPECT_EQ(FindWindowExW(HWND_MESSAGE, nullptr, kMediaKeysWindowClass, nullptr), nullptr);
  HWND dialog = nullptr;
  while ((dialog = FindWindowExW(nullptr, dialog, L"#32770", nullptr))) {
    DWORD process = 0;
    GetWindowThreadProcessId(dialog, &process);
    EXPECT_NE(process, GetCurrentProcessId()) << "a dialog appeared";
  }
  EXPECT_EQ(fake_media_references(), 0);
}

TEST_F(DesktopPresenceTest, WhenTheSystemRefusesTheWindowItsMediaControlsTheProgramGoesOn) {
  fake_media_set_get_for_window(HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE));
  open();
  EXPECT_EQ(fake_media_window(), shell_.window());
  EXPECT_FALSE(media_keys(config_)->present());
  expect_goes_on_without_media_controls([&] { send(kRunning); });
  EXPECT_EQ(media_calls(), std::vector<std::string>{});
}

TEST_F(DesktopPresenceTest, WithoutTheSystemsMediaControlsAsUnderWineTheProgramGoesOn) {
  fake_media_uninstall();
  open();
  EXPECT_FALSE(media_keys(config_)->present());
  expect_goes_on_without_media_controls([&] { send(kRunning); });
}

}  // namespace
}  // namespace kelvra::platform
