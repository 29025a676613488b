// ravelto's window made in this process, which carries ravelto's manifest, at the DPI of the
// prefix: 96 as designed, and 120 and 144 in prefixes of their own (scripts/wine-run-dpi).
#include <gtest/gtest.h>
#include <windows.h>

#include "configurator/frmMain.h"
#include "support/dpi_check.h"
#include "ui/application.h"
#include "ui/dpi.h"

namespace {

using tarn::test::ExpectedDpi;
using tarn::test::ScaledFor;

TEST(RaveltoDpiTest, WindowIsItsLayoutScaledAndEveryTextFits) {
  const int dpi = ExpectedDpi();
  ui::Application app(ui::TaskbarEntry::MainForm);
  app.SetTitle("Ravelto");
  TfMain form;
  app.CreateForm(form);
  ASSERT_NE(form.Handle(), nullptr);
  EXPECT_EQ(ui::WindowDpi(form.Handle()), dpi) << "the manifest is not in effect";
  // The designed window and, below it, the list of changes.
  tarn::test::ExpectClientArea(form.Handle(), 401, 322, dpi, "ravelto");
  // At 96 dpi the layout is as designed, for the real Tahoma rather than Wine's substitute.
  if (dpi != ui::kDesignDpi) tarn::test::ExpectTextsFit(form.Handle(), "ravelto");

  // The apply button at (304, 146), 89 x 22, the link at (297, 52), 96 x 13, and the list of
  // changes under everything at (8, 194), 385 x 120, below its label.
  struct Placed {
    HWND control;
    int left, top, width, height;
  };
  const Placed cases[] = {{form.btnApply.Handle(), 304, 146, 89, 22},
                          {form.lblQuorvel.Handle(), 297, 52, 96, 13},
                          {form.eBaseDir.Handle(), 8, 146, 290, 21},
                          {form.mChanges.Handle(), 8, 194, 385, 120}};
  for (const Placed& c : cases) {
    RECT r{};
    GetWindowRect(c.control, &r);
    MapWindowPoints(HWND_DESKTOP, form.Handle(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, ScaledFor(c.left, dpi));
    EXPECT_EQ(r.top, ScaledFor(c.top, dpi));
    EXPECT_EQ(r.right, ScaledFor(c.left + c.width, dpi));
    EXPECT_EQ(r.bottom, ScaledFor(c.top + c.height, dpi));
  }
  form.Show();
  app.ProcessMessages();
  tarn::test::ScreenshotOf(form.Handle(), "ravelto-" + std::to_string(dpi));
  app.ProcessMessages();
}

}  // namespace
