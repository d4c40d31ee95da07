#include "platform/win32/window.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace kelvra::platform {
namespace {

// The pixels of an icon's colour bitmap, top-down 32-bit.
std::vector<std::uint32_t> pixels_of(HICON icon, int size) {
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return {};
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size);
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = size;
  format.bmiHeader.biHeight = -size;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  const int rows =
      GetDIBits(screen, info.hbmColor, 0, size, pixels.data(), &format, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return rows == size ? pixels : std::vector<std::uint32_t>{};
}

TEST(Window, HasItsTitleItsLogicalSizeAndTheProgramsIcon) {
  WindowEvents events;
  app::WindowSettings settings;
  HWND window = make_window(L"kelvra-window-test", settings, &events);
  ASSERT_NE(window, nullptr);
  wchar_t title[64] = {};
  GetWindowTextW(window, title, 64);
  EXPECT_STREQ(title, L"Kelvra");
  RECT client{};
  GetClientRect(window, &client);
  const int dpi = static_cast<int>(GetDpiForWindow(window));
  EXPECT_EQ(client.right, MulDiv(800, dpi, 96));
  EXPECT_EQ(client.bottom, MulDiv(600, dpi, 96));

  const int size = GetSystemMetrics(SM_CXICON);
  auto* own = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIconGroup),
                                            IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
  const auto expected = pixels_of(own, size);
  ASSERT_FALSE(expected.empty());
  const auto big = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_BIG, 0));
  EXPECT_EQ(pixels_of(big, size), expected);
  EXPECT_EQ(pixels_of(reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICON)), size),
            expected);
  DestroyIcon(own);
  DestroyWindow(window);
}

}  // namespace
}  // namespace kelvra::platform
