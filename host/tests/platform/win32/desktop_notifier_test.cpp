#include <gtest/gtest.h>

#include "platform/notifier.hpp"
#include "platform/win32/notification_icon.hpp"
#include "platform/win32/window.hpp"

namespace kelvra::platform {
namespace {

void pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Whether the balloon shows is the notification area's business, to be seen on Windows; tested
// here is the program's side: the icon's window appears with the first notification, a click
// brings the minimized window back, and the notifier takes the icon's window with it.
TEST(DesktopNotifier, AClickOnTheNotificationBringsTheWindowForward) {
  const app::HostConfig config;
  WindowEvents events;
  HWND window = make_window(L"app.kelvra.Kelvra", config.windows.front(), &events);
  ASSERT_NE(window, nullptr);
  ShowWindow(window, SW_SHOWMINIMIZED);
  pump();
  ASSERT_TRUE(IsIconic(window));

  {
    const app::Notifier notify = desktop_notifier(config);
    EXPECT_EQ(FindWindowW(kNotificationWindowClass, nullptr), nullptr);
    notify({"Time for a break", "5 minutes"});
    notify({"Back to work", "25 minutes"});
    pump();
    HWND owner = FindWindowW(kNotificationWindowClass, nullptr);
    ASSERT_NE(owner, nullptr);
    SendMessageW(owner, kNotificationMessage, 1, NIN_BALLOONUSERCLICK);
    pump();
    EXPECT_FALSE(IsIconic(window));
  }
  // The notifier takes its window (and icon) with it.
  EXPECT_EQ(FindWindowW(kNotificationWindowClass, nullptr), nullptr);
  DestroyWindow(window);
}

}  // namespace
}  // namespace kelvra::platform
