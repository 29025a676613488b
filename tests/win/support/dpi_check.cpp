/*
 * Measures a laid-out window against sizes given at 96 dpi and reports every mismatch as a gtest
 * failure. ExpectTextsFit walks the child windows, sorts them by class and style, and has Measure
 * compute the space each text needs in the control's own font. The margins it adds are scaled by
 * TARN_DPI and not by asking the window, so that variable has to match the DPI the form was laid
 * out at. ScreenshotOf stands apart from the checks and does nothing unless TARN_SCREENSHOT_DIR is
 * set.
 */
#include "support/dpi_check.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "core/wide_win32.h"
#include "ui/gdi.h"

namespace tarn::test {
namespace {

std::string ClassName(HWND hwnd) {
  wchar_t buffer[64] = {};
  GetClassNameW(hwnd, buffer, ARRAYSIZE(buffer));
  return Utf8(buffer);
}

std::string Text(HWND hwnd) {
  wchar_t buffer[1024] = {};
  // The result is the number of characters copied without the terminator, so a text longer than
  // 1023 characters is cut there.
  const LRESULT length =
      SendMessageW(hwnd, WM_GETTEXT, ARRAYSIZE(buffer), reinterpret_cast<LPARAM>(buffer));
  return Utf8(std::wstring_view(buffer, static_cast<size_t>(length)));
}

BOOL CALLBACK Collect(HWND child, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
  return TRUE;
}

// The extent of text in the control's font: one line, or wrapped at width.
SIZE Measure(HWND control, const std::string& text, int wrapWidth) {
  ui::WindowDC dc(control);
  // A control that was never given a font answers null and draws in the system font, hence the
  // fallback in the next line.
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0));
  ui::Selection selected(dc.Get(), font ? font : GetStockObject(SYSTEM_FONT));
  // When wrapping, DrawTextW keeps this width and grows the height, but widens the rectangle for a
  // single word that is too long. That is how a wrapped text can still fail the width check.
  RECT r{0, 0, wrapWidth > 0 ? wrapWidth : 0, 0};
  const UINT format = DT_CALCRECT | DT_NOPREFIX | (wrapWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
  const std::wstring wide = Wide(text);
  DrawTextW(dc.Get(), wide.c_str(), static_cast<int>(wide.size()), &r, format);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

}  // namespace

int ExpectedDpi() {
  const char* dpi = std::getenv("TARN_DPI");
  // Unset and empty both mean 96.
  return dpi && *dpi ? std::atoi(dpi) : 96;
}

// MulDiv rounds to the nearest pixel: 25 at 120 dpi is 31.25 and gives 31, 10 is 12.5 and gives
// 13.
int ScaledFor(int value, int dpi) { return MulDiv(value, dpi, 96); }

void ExpectClientArea(HWND form, int width, int height, int dpi, const char* name) {
  RECT client{};
  // A client rectangle starts at 0,0, so right and bottom below are its width and height.
  ASSERT_TRUE(GetClientRect(form, &client)) << name;
  EXPECT_NEAR(client.right, ScaledFor(width, dpi), 1) << name;
  EXPECT_NEAR(client.bottom, ScaledFor(height, dpi), 1) << name;
}

void ExpectTextsFit(HWND form, const char* name) {
  std::vector<HWND> children;
  EnumChildWindows(form, Collect, reinterpret_cast<LPARAM>(&children));
  ASSERT_FALSE(children.empty()) << name;
  const UINT dpi = static_cast<UINT>(ExpectedDpi());
  // The check mark and the gap behind it, as the system draws them at this DPI.
  const int mark = MulDiv(13 + 4, static_cast<int>(dpi), 96);
  int measured = 0;
  for (HWND child : children) {
    const std::string text = Text(child);
    // The control's own style bit is tested, not IsWindowVisible, so the texts are measured even
    // while the form itself is hidden.
    if (text.empty() || !(GetWindowLongPtrW(child, GWL_STYLE) & WS_VISIBLE)) continue;
    const std::string kind = ClassName(child);
    const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
    RECT box{};
    GetClientRect(child, &box);
    const int width = box.right, height = box.bottom;
    const std::string what = std::string(name) + ": \"" + text + "\"";
    if (kind == "Static") {
      const LONG_PTR type = style & SS_TYPEMASK;
      if (type == SS_OWNERDRAW || type == SS_ETCHEDHORZ) continue;
      // Of the static types only SS_LEFT is measured as wrapping; the others must fit on one line.
      const bool wrapped = type == SS_LEFT;
      const SIZE extent = Measure(child, text, wrapped ? width : 0);
      EXPECT_LE(extent.cx, width) << what;
      EXPECT_LE(extent.cy, height) << what;
    } else if (kind == "Button") {
      const LONG_PTR type = style & BS_TYPEMASK;
      if (type == BS_OWNERDRAW) continue;  // a glyph button draws no text
      const bool check = type == BS_AUTOCHECKBOX || type == BS_CHECKBOX ||
                         type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON;
      if (type == BS_GROUPBOX) {
        const SIZE extent = Measure(child, text, 0);
        // Only the title's width matters here, since the height of a group box belongs to the
        // controls it surrounds.
        EXPECT_LE(extent.cx + MulDiv(16, static_cast<int>(dpi), 96), width) << what;
      } else if (check) {
        const bool wrapped = (style & BS_MULTILINE) != 0;
        // At 144 dpi the mark takes 26 pixels (25.5 rounded up), so a box 200 wide wraps its text
        // at 174.
        const SIZE extent = Measure(child, text, wrapped ? width - mark : 0);
        EXPECT_LE(extent.cx + mark, width) << what;
        EXPECT_LE(extent.cy, height) << what;
      } else {
        // A push button: its frame and focus rectangle take a few pixels each side.
        const SIZE extent = Measure(child, text, 0);
        EXPECT_LE(extent.cx + MulDiv(6, static_cast<int>(dpi), 96), width) << what;
        EXPECT_LE(extent.cy + MulDiv(4, static_cast<int>(dpi), 96), height) << what;
      }
    } else {
      continue;
    }
    // Reached only by controls that were really measured, so a form whose controls are all skipped
    // fails below instead of passing unnoticed.
    ++measured;
  }
  EXPECT_GT(measured, 0) << name << ": no text measured";
}

void ScreenshotOf(HWND window, const std::string& name) {
  const char* dir = std::getenv("TARN_SCREENSHOT_DIR");
  if (!dir || !*dir) return;
  RedrawWindow(window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
  // Lets the window finish painting; nothing is asserted on the picture.
  for (int i = 0; i < 20; ++i) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(50);
  }
  RECT r{};
  GetWindowRect(window, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up, as the file stores it
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  // Bitmap rows are padded to a multiple of 4 bytes: 101 pixels take 303 bytes and a stride of
  // 304.
  const int stride = (width * 3 + 3) & ~3;
  std::vector<char> bits(static_cast<size_t>(stride) * height);
  {
    ui::WindowDC screen(nullptr);
    ui::MemoryDC memory(screen.Get());
    // Made compatible with the screen because a new memory DC holds a monochrome bitmap, and one
    // compatible with it would lose the colours.
    ui::Bitmap bitmap(CreateCompatibleBitmap(screen.Get(), width, height));
    {
      // GetDIBits requires a bitmap that is not selected into a DC, so this selection has its own
      // block that ends before the call.
      ui::Selection selected(memory.Get(), bitmap.Get());
      BitBlt(memory.Get(), 0, 0, width, height, screen.Get(), r.left, r.top, SRCCOPY);
    }
    GetDIBits(memory.Get(), bitmap.Get(), 0, height, bits.data(), &info, DIB_RGB_COLORS);
  }
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info.bmiHeader;
  file.bfSize = file.bfOffBits + static_cast<DWORD>(bits.size());
  std::ofstream out(std::string(dir) + "\\" + name + ".bmp", std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
  out.write(bits.data(), static_cast<std::streamsize>(bits.size()));
}

}  // namespace tarn::test
