// The status display's controls in this test's process: showing what they show already, as a
// poll that finds nothing new does, sends no text or enabling to any window and leaves nothing
// to repaint; a change reaches exactly the controls it concerns.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "core/control.h"
#include "core/wide_win32.h"
#include "panel/status_view.h"
#include "ui/application.h"
#include "ui/controls.h"
#include "ui/flat_button.h"
#include "ui/form.h"
#include "ui/popup_menu.h"

namespace {

constexpr UINT kItemStart = 101;
constexpr UINT kItemStop = 102;

// A window's text as any program reads it, through the wide function, in UTF-8.
std::string TextOf(HWND hwnd) {
  wchar_t buffer[256] = {};
  const int length = GetWindowTextW(hwnd, buffer, ARRAYSIZE(buffer));
  return tarn::Utf8(std::wstring_view(buffer, static_cast<size_t>(length)));
}

// One server's row of the main window, a toolbar button and the tray items.
class StatusForm : public ui::Form {
 public:
  StatusForm() : ui::Form(Args()) {}
  ui::Label status;
  ui::Button button;
  ui::FlatButton startAll;
  ui::PopupMenu menu;

 protected:
  void CreateControls() override {
    status.Create(*this, ui::ControlArgs(10, 10, 80, 16, "отключен"));
    button.Create(*this, ui::ControlArgs(100, 10, 80, 25, "Запуск"));
    startAll.Create(*this, ui::ControlArgs(10, 40, 25, 25, "Запустить все"), nullptr);
    menu.Add(kItemStart, "Запуск", [] {});
    menu.Add(kItemStop, "Остановка", [] {});
  }

 private:
  static ui::FormArgs Args() {
    ui::FormArgs args;
    args.className = "TarnStatusViewTest";
    args.caption = "Состояние";
    args.clientWidth = 200;
    args.clientHeight = 80;
    return args;
  }
};

// Messages sent to this thread's windows, by window and message, while a Counting exists.
std::map<std::pair<HWND, UINT>, int>* sent = nullptr;

LRESULT CALLBACK CountSent(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && sent) {
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    ++(*sent)[{message->hwnd, message->message}];
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

class Counting {
 public:
  Counting() : hook_(SetWindowsHookExW(WH_CALLWNDPROC, CountSent, nullptr, GetCurrentThreadId())) {
    sent = &counts_;
  }
  ~Counting() {
    sent = nullptr;
    if (hook_) UnhookWindowsHookEx(hook_);
  }
  Counting(const Counting&) = delete;
  Counting& operator=(const Counting&) = delete;
  bool Hooked() const { return hook_ != nullptr; }
  int Of(HWND hwnd, UINT message) const {
    auto it = counts_.find({hwnd, message});
    return it == counts_.end() ? 0 : it->second;
  }
  // What a change of the display sends: texts, enabling, and the cancel that disabling sends.
  int Changes(HWND hwnd) const {
    return Of(hwnd, WM_SETTEXT) + Of(hwnd, WM_ENABLE) + Of(hwnd, WM_CANCELMODE);
  }

 private:
  std::map<std::pair<HWND, UINT>, int> counts_;
  HHOOK hook_;
};

class StatusViewTest : public testing::Test {
 protected:
  void SetUp() override {
    application.SetTitle("Проба");
    application.CreateForm(form);
    form.Show();
    Flush();
  }
  void TearDown() override { application.ProcessMessages(); }

  // What a poll shows of one server, and of the combined commands as if it were the only one.
  void Show(bool running) {
    panel::ShowLook(form.status, form.button, tarn::LookOf(running));
    panel::ShowEnabled(form.startAll, !running);
    panel::ShowEnabled(form.menu, kItemStart, !running);
    panel::ShowEnabled(form.menu, kItemStop, running);
  }
  // Paints whatever is waiting, so that what follows starts from nothing to repaint.
  void Flush() {
    RedrawWindow(form.Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    application.ProcessMessages();
  }
  bool WaitsForPaint(HWND hwnd) const { return GetUpdateRect(hwnd, nullptr, FALSE) != FALSE; }
  HWND Windows(int i) const {
    const HWND all[] = {form.Handle(), form.status.Handle(), form.button.Handle(),
                        form.startAll.Handle()};
    return all[i];
  }

  ui::Application application{ui::TaskbarEntry::MainForm};
  StatusForm form;
};

TEST_F(StatusViewTest, ShowingWhatIsShownSendsAndPaintsNothing) {
  for (const bool running : {false, true, false}) {
    SCOPED_TRACE(running ? "running" : "stopped");
    Show(running);
    Flush();
    Counting counting;
    ASSERT_TRUE(counting.Hooked());
    for (int poll = 0; poll < 5; ++poll) Show(running);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(counting.Changes(Windows(i)), 0) << "window " << i;
      EXPECT_FALSE(WaitsForPaint(Windows(i))) << "window " << i;
    }
    const tarn::ServerLook look = tarn::LookOf(running);
    EXPECT_EQ(TextOf(form.status.Handle()), look.word);
    EXPECT_EQ(form.status.FontColor().Rgb(), look.colour);
    EXPECT_EQ(TextOf(form.button.Handle()), look.caption);
    EXPECT_EQ(form.startAll.Enabled(), !running);
    EXPECT_EQ(form.menu.IsEnabled(kItemStart), !running);
    EXPECT_EQ(form.menu.IsEnabled(kItemStop), running);
  }
}

TEST_F(StatusViewTest, AChangeReachesEachControlOnce) {
  Show(false);
  Flush();
  Counting counting;
  ASSERT_TRUE(counting.Hooked());
  Show(true);
  EXPECT_EQ(counting.Of(form.status.Handle(), WM_SETTEXT), 1);
  EXPECT_EQ(counting.Of(form.button.Handle(), WM_SETTEXT), 1);
  EXPECT_EQ(counting.Of(form.startAll.Handle(), WM_ENABLE), 1);
  EXPECT_TRUE(WaitsForPaint(form.status.Handle())) << "the new word and colour are not drawn";
  EXPECT_EQ(TextOf(form.status.Handle()), "работает");
  EXPECT_EQ(form.status.FontColor().Rgb(), RGB(0, 128, 0));
  EXPECT_FALSE(form.menu.IsEnabled(kItemStart));
  EXPECT_TRUE(form.menu.IsEnabled(kItemStop));

  // The colour alone differs: only the label is repainted, no text is sent.
  Flush();
  form.status.SetFontColor(ui::Color(RGB(0, 0, 255)));
  Flush();
  Counting again;
  Show(true);
  EXPECT_EQ(again.Changes(form.status.Handle()), 0);
  EXPECT_TRUE(WaitsForPaint(form.status.Handle()));
  EXPECT_EQ(form.status.FontColor().Rgb(), RGB(0, 128, 0));
  EXPECT_EQ(again.Changes(form.button.Handle()), 0);
}

}  // namespace
