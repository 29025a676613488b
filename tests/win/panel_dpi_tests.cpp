// The panel's five windows made in this process, which carries the panel's own manifest and
// pictures, at the DPI of the prefix: 96 as designed, and 120 and 144 in prefixes of their own
// (scripts/wine-run-dpi). Client areas, every text against its control, the pictures' sizes.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>

#include "core/wide_win32.h"
#include "panel/frmAbout.h"
#include "panel/frmConfig.h"
#include "panel/frmMain.h"
#include "panel/frmNewHost.h"
#include "panel/frmToolbar.h"
#include "panel/toolbar_pictures.h"
#include "support/dpi_check.h"
#include "ui/application.h"
#include "ui/dpi.h"
#include "ui/gdi.h"

namespace {

using tarn::test::ExpectedDpi;
using tarn::test::ScaledFor;

// The rectangle of a child in its form's client coordinates.
RECT ChildRect(HWND form, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(HWND_DESKTOP, form, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The child found by its text through the wide function.
HWND ChildWithText(HWND form, const char* text) {
  return FindWindowExW(form, nullptr, nullptr, tarn::Wide(text).c_str());
}

// A control's client area as it paints it.
struct Rendering {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ previous;
};

Rendering Render(HWND window, int width, int height, POINT origin) {
  HDC screen = GetDC(window);
  Rendering r{CreateCompatibleDC(screen), CreateCompatibleBitmap(screen, width, height), nullptr};
  ReleaseDC(window, screen);
  r.previous = SelectObject(r.dc, r.bitmap);
  SetViewportOrgEx(r.dc, -origin.x, -origin.y, nullptr);
  SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(r.dc), PRF_CLIENT);
  SetViewportOrgEx(r.dc, 0, 0, nullptr);
  return r;
}

void Release(Rendering& r) {
  SelectObject(r.dc, r.previous);
  DeleteObject(r.bitmap);
  DeleteDC(r.dc);
}

// The box around the pixels where the control's painting differs from its form's background.
RECT GlyphArea(HWND form, HWND control) {
  RECT client{};
  GetClientRect(control, &client);
  const RECT place = ChildRect(form, control);
  Rendering drawn = Render(control, client.right, client.bottom, POINT{0, 0});
  Rendering behind = Render(form, client.right, client.bottom, POINT{place.left, place.top});
  RECT area{client.right, client.bottom, 0, 0};
  for (int y = 0; y < client.bottom; ++y)
    for (int x = 0; x < client.right; ++x)
      if (GetPixel(drawn.dc, x, y) != GetPixel(behind.dc, x, y)) {
        area.left = std::min<LONG>(area.left, x);
        area.top = std::min<LONG>(area.top, y);
        area.right = std::max<LONG>(area.right, x + 1);
        area.bottom = std::max<LONG>(area.bottom, y + 1);
      }
  Release(drawn);
  Release(behind);
  return area;
}

class PanelDpiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.SetTitle("Tarnwick");
    main = std::make_unique<TfMain>();
    fMain = main.get();
    app.CreateForm(*main);
    about = CreateAbout();
    config = CreateConfig();
    newHost = CreateNewHost();
    toolbar = CreateToolbar();
  }
  void TearDown() override {
    app.ProcessMessages();
    toolbar.reset();
    newHost.reset();
    config.reset();
    about.reset();
    main.reset();
  }

  ui::Application app{ui::TaskbarEntry::OwnerWindow};
  std::unique_ptr<TfMain> main;
  std::unique_ptr<TfAbout> about;
  std::unique_ptr<TfConfig> config;
  std::unique_ptr<TfNewHost> newHost;
  std::unique_ptr<TfToolbar> toolbar;
};

TEST_F(PanelDpiTest, EveryWindowIsItsLayoutScaledAndEveryTextFits) {
  const int dpi = ExpectedDpi();
  struct Window {
    ui::Form* form;
    const char* name;
    int width, height;
    bool texts;  // the toolbar's buttons draw none
  };
  const Window windows[] = {
      {main.get(), "main", 304, 165, true},     {about.get(), "about", 241, 144, true},
      {config.get(), "config", 355, 259, true}, {newHost.get(), "newhost", 306, 199, true},
      {toolbar.get(), "toolbar", 218, 41, false},
  };
  toolbar->Hide();  // always on top: shown last, alone
  for (const Window& w : windows) {
    ASSERT_NE(w.form->Handle(), nullptr) << w.name;
    EXPECT_EQ(ui::WindowDpi(w.form->Handle()), dpi) << w.name << ": the manifest is not in effect";
    EXPECT_EQ(w.form->Dpi(), dpi) << w.name;
    // At 96 dpi the layouts are as designed, for the real Tahoma; Wine's wider substitute
    // makes the wizard grow to its wrapped texts there, and is not what is measured.
    if (dpi == ui::kDesignDpi) continue;
    tarn::test::ExpectClientArea(w.form->Handle(), w.width, w.height, dpi, w.name);
    if (w.texts) tarn::test::ExpectTextsFit(w.form->Handle(), w.name);
    // One at a time at the screen's corner, for the screenshots.
    w.form->SetPosition(0, 0);
    w.form->Show();
    app.ProcessMessages();
    tarn::test::ScreenshotOf(w.form->Handle(), std::string(w.name) + "-" + std::to_string(dpi));
    w.form->Hide();
  }
}

TEST_F(PanelDpiTest, ControlsStandWhereTheLayoutPutsThemScaled) {
  const int dpi = ExpectedDpi();
  auto scaled = [dpi](int left, int top, int width, int height) {
    return RECT{ScaledFor(left, dpi), ScaledFor(top, dpi), ScaledFor(left + width, dpi),
                ScaledFor(top + height, dpi)};
  };
  struct Placed {
    HWND form;
    const char* text;
    RECT expected;
  };
  const Placed cases[] = {
      {main->Handle(), "Выход", scaled(223, 105, 74, 25)},
      {main->Handle(), "phpMyAdmin", scaled(223, 40, 74, 25)},
      {config->Handle(), "Отмена", scaled(272, 229, 75, 25)},
      // In the group box at (8, 8).
      {config->Handle(), "Запрос перед выходом из программы", scaled(8 + 11, 8 + 60, 214, 17)},
      {config->Handle(), "Запускать при входе в Windows", scaled(8 + 11, 8 + 180, 305, 17)},
      {about->Handle(), "OK", scaled(80, 112, 75, 25)},
      {toolbar->Handle(), "Закрыть панель", scaled(184, 8, 25, 25)},
  };
  for (const Placed& c : cases) {
    HWND child = ChildWithText(c.form, c.text);
    ASSERT_NE(child, nullptr) << c.text;
    const RECT r = ChildRect(c.form, child);
    EXPECT_EQ(r.left, c.expected.left) << c.text;
    EXPECT_EQ(r.top, c.expected.top) << c.text;
    EXPECT_EQ(r.right, c.expected.right) << c.text;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.text;
  }
}

TEST_F(PanelDpiTest, PicturesAndTheToolbarsCornersFollowTheDpi) {
  const int dpi = ExpectedDpi();
  // The toolbar's glyphs, 16 x 16 as designed, are drawn at the scaled size.
  toolbar->Show();
  HWND exitButton = ChildWithText(toolbar->Handle(), "Закрыть панель");
  ASSERT_NE(exitButton, nullptr);
  const RECT glyph = GlyphArea(toolbar->Handle(), exitButton);
  EXPECT_NEAR(glyph.right - glyph.left, ScaledFor(16, dpi), 2);
  EXPECT_NEAR(glyph.bottom - glyph.top, ScaledFor(16, dpi), 2);

  // The larger glyphs (run-length encoded) load as pictures of their size.
  for (int i = 0; i < 6; ++i) {
    for (int size : {24, 32}) {
      const int id = (size == 24 ? IDB_TOOLBAR_GLYPHS_150 : IDB_TOOLBAR_GLYPHS_200) + i;
      ui::Bitmap picture(static_cast<HBITMAP>(
          LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0)));
      BITMAP info{};
      ASSERT_TRUE(picture && GetObjectW(picture.Get(), sizeof info, &info)) << id;
      EXPECT_EQ(info.bmWidth, size) << id;
      EXPECT_EQ(info.bmHeight, size) << id;
    }
  }

  // The rounded corners: the corner ellipse is 20 x 20 scaled.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_EQ(GetWindowRgn(toolbar->Handle(), region), COMPLEXREGION);
  RECT client{};
  GetClientRect(toolbar->Handle(), &client);
  const int corner = ScaledFor(20, dpi) / 2;
  EXPECT_FALSE(PtInRegion(region, 1, 1));
  EXPECT_TRUE(PtInRegion(region, corner, 0));
  EXPECT_TRUE(PtInRegion(region, 0, corner));
  EXPECT_FALSE(PtInRegion(region, client.right - 2, client.bottom - 2));
  DeleteObject(region);

  // The About box's icon takes its picture's size: loaded at 32 x 32 scaled.
  HWND icon = nullptr;
  for (HWND child = GetWindow(about->Handle(), GW_CHILD); child;
       child = GetWindow(child, GW_HWNDNEXT)) {
    const RECT r = ChildRect(about->Handle(), child);
    if (r.left == ScaledFor(201, dpi) && r.top == ScaledFor(4, dpi)) icon = child;
  }
  ASSERT_NE(icon, nullptr) << "no picture at the icon's place";
  RECT iconRect{};
  GetClientRect(icon, &iconRect);
  EXPECT_EQ(iconRect.right, ScaledFor(32, dpi));
  EXPECT_EQ(iconRect.bottom, ScaledFor(32, dpi));
}

TEST_F(PanelDpiTest, TheTrayIconIsTheSmallIconSizeOfTheDpi) {
  // 16 x 16 at 96 dpi; a picture of another size would be stretched by the shell and blur.
  const int dpi = ExpectedDpi();
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(main->Tray().Icon(), &info));
  ui::Bitmap colour(info.hbmColor);
  ui::Bitmap mask(info.hbmMask);
  BITMAP picture{};
  ASSERT_TRUE(GetObjectW(colour ? colour.Get() : mask.Get(), sizeof picture, &picture));
  EXPECT_EQ(picture.bmWidth, ScaledFor(16, dpi));
  EXPECT_EQ(picture.bmHeight, colour ? ScaledFor(16, dpi) : 2 * ScaledFor(16, dpi));
}

}  // namespace
