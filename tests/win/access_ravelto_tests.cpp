// ravelto's window without a mouse and through a screen reader: its Tab cycle read as a screen
// reader names the stops, and Esc, with no cancel button, closing it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "configurator/frmMain.h"
#include "core/project.h"
#include "support/access_check.h"
#include "ui/application.h"

namespace tarn::test {
namespace {

TEST(RaveltoAccessTest, TabWalksTheNamedStopsAsTheWindowReadsAndEscClosesIt) {
  CoInitialize(nullptr);
  {
    ui::Application app(ui::TaskbarEntry::MainForm);
    app.SetTitle("Ravelto");
    TfMain form;
    app.CreateForm(form);
    form.Show();
    app.ProcessMessages();
    EXPECT_EQ(AccessibleName(form.Handle()), "Автонастройка Tarnwick");
    HWND first = GetNextDlgTabItem(form.Handle(), nullptr, FALSE);
    ASSERT_NE(first, nullptr);
    SetFocus(first);
    const std::vector<std::string> expected = {
        kProjectHost, "Пути в стиле Unix (относительно любого диска Windows)",
        "Базовый путь (определяется относительно программы Ravelto):", "Применить",
        "Изменения в файлах настроек:"};
    std::vector<std::string> stops;
    for (size_t i = 0; i < expected.size(); ++i) {
      stops.push_back(AnnouncedName(GetFocus()));
      Press(app, VK_TAB);
    }
    EXPECT_EQ(stops, expected);
    EXPECT_EQ(GetFocus(), first);
    Press(app, VK_ESCAPE);
    EXPECT_TRUE(app.Terminated()) << "Esc left the window open";
  }
  CoUninitialize();
}

}  // namespace
}  // namespace tarn::test
