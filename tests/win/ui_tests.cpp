// The window layer on its own, in this test's process: the general error box and the message
// dialog, control texts as other programs read them, modal showing, the keyboard interface and
// the ends of the message loop.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/error.h"
#include "core/wide_win32.h"
#include "support/test_env.h"
#include "ui/application.h"
#include "ui/controls.h"
#include "ui/dpi.h"
#include "ui/flat_button.h"
#include "ui/form.h"
#include "ui/message_window.h"
#include "ui/popup_menu.h"
#include "ui/timer.h"
#include "ui/tray_icon.h"

namespace {

using tarn::test::WaitUntil;

// A window's text as any program reads it, through the wide message, in UTF-8.
std::string TextOf(HWND hwnd) {
  // Text beyond 1023 units would be cut. The call also works from the watcher thread: SendMessageW
  // waits until the window's own thread answers, which a message box's loop does.
  wchar_t buffer[1024] = {};
  LRESULT length =
      SendMessageW(hwnd, WM_GETTEXT, ARRAYSIZE(buffer), reinterpret_cast<LPARAM>(buffer));
  // The returned length leaves out the terminator, so the view covers exactly the text.
  return tarn::Utf8(std::wstring_view(buffer, static_cast<size_t>(length)));
}

// When the call fails the zeroed buffer gives an empty string, which matches no class name looked
// for here.
std::string ClassOf(HWND hwnd) {
  wchar_t buffer[64] = {};
  GetClassNameW(hwnd, buffer, ARRAYSIZE(buffer));
  return tarn::Utf8(buffer);
}

// A message box of this process as another thread saw it before pressing its OK.
struct SeenBox {
  // Stays false when the watcher timed out or was stopped first; the other fields then keep their
  // defaults, so tests check this one before them.
  bool seen = false;
  std::string title;
  std::string text;
  bool hasIcon = false;
  bool hasOk = false;
  RECT rect{};
};

// Travels through the LPARAM of EnumThreadWindows; found stays null until the callback meets a
// match.
struct BoxSearch {
  DWORD thread;
  HWND found;
};

// "#32770" is the system's class for dialogs, message boxes among them, while the forms of these
// tests register names of their own. A box that exists but is not yet visible is passed over, so
// the watcher reads it once it is up. Returning FALSE ends the enumeration at the first match.
BOOL CALLBACK FindVisibleDialog(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<BoxSearch*>(param);
  if (IsWindowVisible(hwnd) && ClassOf(hwnd) == "#32770") {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

// Sorts the box's children: a Static is either the icon or the text, and anything else matters
// only if it has the id of OK. TRUE is returned each time so that the enumeration reaches all the
// children.
BOOL CALLBACK ReadBoxChild(HWND child, LPARAM param) {
  auto* box = reinterpret_cast<SeenBox*>(param);
  if (ClassOf(child) != "Static") {
    if (GetDlgCtrlID(child) == IDOK) box->hasOk = true;
    return TRUE;
  }
  LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
  if ((style & SS_TYPEMASK) == SS_ICON) {
    // The icon control alone proves nothing; it counts when it really holds an icon.
    if (SendMessageW(child, STM_GETICON, 0, 0) != 0) box->hasIcon = true;
  } else if (!TextOf(child).empty()) {
    box->text = TextOf(child);
  }
  return TRUE;
}

// Watches the UI thread for one message box on a thread of its own, reads it and presses OK.
// The destructor waits for the watcher, so every test ends with no thread left behind.
class BoxAnswerer {
 public:
  // Takes the calling thread as the one to watch, so create it on the UI thread before the call
  // that opens the box. That call blocks until this object's worker presses OK.
  explicit BoxAnswerer(int timeoutMs = 10000) : uiThread_(GetCurrentThreadId()) {
    worker_ = std::thread([this, timeoutMs] { Watch(timeoutMs); });
  }
  ~BoxAnswerer() {
    // Makes the next poll in Watch succeed at once, so a test whose box never came does not sit
    // out the whole timeout here.
    stop_ = true;
    if (worker_.joinable()) worker_.join();
  }
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;

  // Waits for the watcher to finish and returns what it saw.
  SeenBox Result() {
    // After the join the worker has finished writing box_, so it can be read without a lock. The
    // joinable check lets the destructor run after this without joining twice.
    if (worker_.joinable()) worker_.join();
    return box_;
  }

 private:
  void Watch(int timeoutMs) {
    BoxSearch search{uiThread_, nullptr};
    WaitUntil(
        [&] {
          if (stop_) return true;
          // Cleared before each pass, because the callback writes the field only on a match.
          search.found = nullptr;
          EnumThreadWindows(uiThread_, FindVisibleDialog, reinterpret_cast<LPARAM>(&search));
          return search.found != nullptr;
        },
        timeoutMs, 20);
    // Reached with null after a timeout or a stop; nothing is pressed then and seen stays false.
    if (!search.found) return;
    box_.seen = true;
    box_.title = TextOf(search.found);
    GetWindowRect(search.found, &box_.rect);
    EnumChildWindows(search.found, ReadBoxChild, reinterpret_cast<LPARAM>(&box_));
    // Posted last, after everything has been read, since the box closes as soon as its loop
    // handles the command. The parameters are those of a real click: the id with BN_CLICKED, and
    // the button's handle.
    PostMessageW(search.found, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(search.found, IDOK)));
  }

  DWORD uiThread_;
  // Atomic because the UI thread sets it while the watcher polls it; box_ needs no such care, as
  // it is read after the join.
  std::atomic<bool> stop_{false};
  SeenBox box_;
  std::thread worker_;
};

// The 300 x 200 client area is what other tests count on: the DPI test, for one, expects 450 x 300
// from it at 144 dpi.
ui::FormArgs ArgsFor(const char* className, const char* caption) {
  ui::FormArgs args;
  args.className = className;
  args.caption = caption;
  args.clientWidth = 300;
  args.clientHeight = 200;
  return args;
}

// A form with one control of each kind and a failing and a working handler.
class SampleForm : public ui::Form {
 public:
  SampleForm() : ui::Form(ArgsFor("TarnUiTestSample", "Проба окна")) {}

  ui::Label label;
  ui::Button failing;
  ui::Button working;
  ui::CheckBox check;
  ui::GroupBox group;
  ui::RadioGroup radio;
  ui::Edit edit;
  ui::Panel panel;
  ui::Label inPanel;

  // Read when the button is clicked, not when the form is made, so a test can change it after
  // CreateForm.
  std::string failure = "Cannot do it";
  int workingClicks = 0;
  int radioClicks = 0;
  bool created = false;

 protected:
  // The order of creation matters: the Tab test walks failing, working, check, radio and edit in
  // this order. Label, group and panel have no TabStop and are skipped.
  void CreateControls() override {
    label.Create(*this, ui::ControlArgs{8, 8, 200, 13, "Метка: «текст»"});
    failing.Create(*this, ui::ControlArgs{8, 24, 80, 22, "Сбой"}.TabStop());
    working.Create(*this, ui::ControlArgs{96, 24, 80, 22, "Работа"}.TabStop());
    check.Create(*this, ui::ControlArgs{8, 50, 200, 17, "Флажок"}.TabStop());
    group.Create(*this, ui::ControlArgs{8, 70, 140, 40, "Группа"});
    radio.Create(*this, ui::ControlArgs{150, 70, 140, 57, " Выбор "}.TabStop(),
                 {"Первый", "Второй"}, 0);
    edit.Create(*this, ui::ControlArgs{8, 130, 140, 21, "C:\\Путь"}.TabStop(),
                ui::EditMode::ReadOnly);
    panel.Create(*this, ui::ControlArgs{8, 156, 140, 37});
    // In(panel) makes the panel the parent window, so 4,4 counts from the panel's corner and not
    // from the form's.
    inPanel.Create(*this, ui::ControlArgs{4, 4, 100, 13, "В панели"}.In(panel));
    // Thrown inside a window procedure, so the layer has to catch it before it would cross the
    // system's code that called the procedure.
    failing.OnClick = [this] { throw tarn::AppError(failure); };
    working.OnClick = [this] { ++workingClicks; };
    radio.OnClick = [this] { ++radioClicks; };
  }
  void FormCreate() override { created = true; }
};

class UiTest : public ::testing::Test {
 protected:
  // The title also becomes the caption of error and message boxes, which the tests compare with
  // "Проба".
  void SetUp() override { application.SetTitle("Проба"); }
  // Runs after the test's local forms are gone and handles what they left in the thread's queue,
  // so it does not reach the next test.
  void TearDown() override { application.ProcessMessages(); }

  ui::Application application{ui::TaskbarEntry::MainForm};
};

struct FailureCase {
  const char* what;
  const char* shown;
};

// The parameter comes through WithParamInterface because UiTest already derives from
// testing::Test.
class ErrorBoxTest : public UiTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ErrorBoxTest, FailingHandlerEndsInTheErrorBoxAndTheProgramGoesOn) {
  SampleForm form;
  application.CreateForm(form);
  form.failure = GetParam().what;
  SeenBox box;
  {
    // Must exist before the click: BM_CLICK is sent, so the call does not return until the error
    // box has been closed by the watcher.
    BoxAnswerer answerer;
    SendMessageW(form.failing.Handle(), BM_CLICK, 0, 0);
    box = answerer.Result();
  }
  ASSERT_TRUE(box.seen) << "no error box appeared";
  EXPECT_EQ(box.text, GetParam().shown);
  EXPECT_EQ(box.title, "Проба");
  EXPECT_TRUE(box.hasIcon);
  EXPECT_TRUE(box.hasOk);

  // A second button still works after the failure, which shows that the exception ended with the
  // box and left the form usable.
  SendMessageW(form.working.Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(form.workingClicks, 1);
}

// A full stop is added after a letter or a digit and not after punctuation: "7" becomes "7.",
// while a final comma or full stop stays as it is. The last case ends in a Cyrillic letter, two
// bytes in UTF-8, so judging by ASCII alone would miss it.
INSTANTIATE_TEST_SUITE_P(
    Texts, ErrorBoxTest,
    ::testing::Values(FailureCase{"Cannot do it", "Cannot do it."},
                      FailureCase{"Unable to write to C:\\srv\\config.ini",
                                  "Unable to write to C:\\srv\\config.ini."},
                      FailureCase{"Already ends.", "Already ends."},
                      FailureCase{"Ends in a comma,", "Ends in a comma,"},
                      FailureCase{"Ends in a digit 7", "Ends in a digit 7."},
                      FailureCase{"Не удалось создать папку", "Не удалось создать папку."}));

// The tray icon's own events, as the shell sends them to its window: a failing handler ends in
// the error box like any other, and the icon goes on answering.
struct TrayEventCase {
  const char* name;
  UINT mouseMessage;
  // Pointer to the member of TrayIcon that the case makes fail, so one test body serves both
  // events.
  std::function<void()> ui::TrayIcon::*handler;
};

class TrayEventErrorTest : public UiTest, public ::testing::WithParamInterface<TrayEventCase> {};

TEST_P(TrayEventErrorTest, FailingHandlerEndsInTheErrorBox) {
  constexpr UINT kCallback = WM_APP + 9;
  ui::TrayIcon tray(kCallback, LoadIconW(nullptr, IDI_WARNING));
  ui::PopupMenu menu;
  // The right-click case needs a menu to open; the balloon case does not use it.
  menu.Add(10, "Журнал ошибок", [] {});
  tray.Menu = &menu;
  int calls = 0;
  // The member access binds tighter than the pointer-to-member operator, so this reads the case's
  // handler first and then assigns to that event of the tray icon.
  tray.*GetParam().handler = [&] {
    ++calls;
    throw tarn::AppError("Cannot read the state");
  };
  // The menu opens after the box; its own loop runs this timer, which closes it.
  ui::Timer closer(100);
  closer.OnTimer = [] { EndMenu(); };
  closer.SetEnabled(true);
  const auto send = [&] {
    SendMessageW(tray.Handle(), kCallback, 1, GetParam().mouseMessage);
  };
  SeenBox box;
  {
    BoxAnswerer answerer;
    send();
    box = answerer.Result();
  }
  ASSERT_TRUE(box.seen) << "no error box appeared";
  EXPECT_EQ(box.text, "Cannot read the state.");
  EXPECT_EQ(box.title, "Проба");
  EXPECT_EQ(calls, 1);
  {
    // The second round shows that a failure neither unhooks the handler nor leaves the icon stuck:
    // the box appears again and the count reaches 2.
    BoxAnswerer answerer;
    send();
    EXPECT_TRUE(answerer.Result().seen);
  }
  EXPECT_EQ(calls, 2);
  closer.SetEnabled(false);
}

INSTANTIATE_TEST_SUITE_P(
    Events, TrayEventErrorTest,
    ::testing::Values(TrayEventCase{"BalloonClick", NIN_BALLOONUSERCLICK,
                                    &ui::TrayIcon::OnBalloonClick},
                      TrayEventCase{"MenuOpening", WM_RBUTTONUP, &ui::TrayIcon::OnMenuOpening}),
    [](const ::testing::TestParamInfo<TrayEventCase>& info) { return info.param.name; });

TEST_F(UiTest, FailureInFormCreateIsShownAndTheFormStillExists) {
  class FailingCreate : public ui::Form {
   public:
    FailingCreate() : ui::Form(ArgsFor("TarnUiTestFailingCreate", "Сбой при создании")) {}

   protected:
    void FormCreate() override { throw tarn::AppError("Cannot open file"); }
  } form;
  SeenBox box;
  {
    BoxAnswerer answerer;
    // Returns only after the box has been answered. The exception is shown and not passed on,
    // otherwise the test would end here.
    application.CreateForm(form);
    box = answerer.Result();
  }
  EXPECT_EQ(box.text, "Cannot open file.");
  EXPECT_TRUE(IsWindow(form.Handle()));
}

TEST_F(UiTest, MessageDialogHasNoIconOneOkAndIsCentredOnTheScreen) {
  SampleForm form;
  application.CreateForm(form);
  // The form sits in the screen's corner, so a box centred over the form instead of the screen
  // would be far from the expected point.
  form.SetPosition(0, 0);
  form.Show();
  SeenBox box;
  {
    BoxAnswerer answerer;
    application.MessageDlg("Виртуальный хост создан.");
    box = answerer.Result();
  }
  ASSERT_TRUE(box.seen);
  EXPECT_EQ(box.text, "Виртуальный хост создан.");
  EXPECT_EQ(box.title, "Проба");
  EXPECT_FALSE(box.hasIcon);
  EXPECT_TRUE(box.hasOk);
  int centreX = (box.rect.left + box.rect.right) / 2;
  int centreY = (box.rect.top + box.rect.bottom) / 2;
  // Measured against the full screen, not the work area; the 2 pixels allow for rounding when odd
  // sizes are halved.
  EXPECT_NEAR(centreX, GetSystemMetrics(SM_CXSCREEN) / 2, 2);
  EXPECT_NEAR(centreY, GetSystemMetrics(SM_CYSCREEN) / 2, 2);
}

TEST_F(UiTest, ControlsAreRealWindowsWhoseTextIsTheCaption) {
  SampleForm form;
  application.CreateForm(form);
  struct Expected {
    HWND hwnd;
    const char* windowClass;
    const char* text;
  };
  const Expected cases[] = {
      {form.Handle(), "TarnUiTestSample", "Проба окна"},
      {form.label.Handle(), "Static", "Метка: «текст»"},
      {form.failing.Handle(), "Button", "Сбой"},
      {form.check.Handle(), "Button", "Флажок"},
      {form.group.Handle(), "Button", "Группа"},
      {form.radio.Handle(), "Button", " Выбор "},
      {form.radio.ItemHandle(0), "Button", "Первый"},
      {form.radio.ItemHandle(1), "Button", "Второй"},
      {form.edit.Handle(), "Edit", "C:\\Путь"},
      {form.inPanel.Handle(), "Static", "В панели"},
  };
  for (const Expected& c : cases) {
    ASSERT_NE(c.hwnd, nullptr) << c.text;
    // Letter case is ignored because window class names are case-insensitive and may be reported
    // as "STATIC" or "Static".
    EXPECT_STRCASEEQ(ClassOf(c.hwnd).c_str(), c.windowClass) << c.text;
    EXPECT_EQ(TextOf(c.hwnd), c.text);
  }
  EXPECT_TRUE(form.created);
  // GetParent proves that In(panel) gave the label a different parent window, not just shifted
  // coordinates.
  EXPECT_EQ(GetParent(form.inPanel.Handle()), form.panel.Handle());

  // Changes made through the objects must arrive in the windows themselves, so they are read back
  // with WM_GETTEXT.
  form.label.SetCaption("работает");
  form.edit.SetText("/srv");
  EXPECT_EQ(TextOf(form.label.Handle()), "работает");
  EXPECT_EQ(TextOf(form.edit.Handle()), "/srv");
}

// Texts that no ANSI code page holds whole (Cyrillic, CJK, and a character beyond the BMP, a
// surrogate pair) reach every kind of window whole, when created and when changed, and come
// back the same through Windows and through the layer.
TEST_F(UiTest, TextsOfAnyScriptReachTheWindowsWhole) {
  const std::string created = "Сервер 開発 🚀", changed = "Ærlig ə 𝄞 «ок»";
  class WideForm : public ui::Form {
   public:
    // The base class is built before text_ exists, so it gets the parameter; text_ keeps a copy
    // for CreateControls, which runs later, in CreateForm.
    explicit WideForm(const std::string& text)
        : ui::Form(ArgsFor("TarnUiTestWide", text.c_str())), text_(text) {}
    ui::Label label;
    ui::Button button;
    ui::CheckBox check;
    ui::Edit edit;

   protected:
    void CreateControls() override {
      label.Create(*this, ui::ControlArgs{8, 8, 200, 13, text_},
                   ui::Label::Options{}.AutoSize());
      button.Create(*this, ui::ControlArgs{8, 24, 120, 22, text_});
      check.Create(*this, ui::ControlArgs{8, 50, 200, 17, text_});
      edit.Create(*this, ui::ControlArgs{8, 70, 200, 21, text_});
    }

   private:
    std::string text_;
  } form(created);
  application.CreateForm(form);
  EXPECT_EQ(TextOf(form.Handle()), created);
  // The casts give the list one element type; without them the four different pointer types could
  // not be deduced into one list.
  for (ui::Control* control : {static_cast<ui::Control*>(&form.label),
                               static_cast<ui::Control*>(&form.button),
                               static_cast<ui::Control*>(&form.check),
                               static_cast<ui::Control*>(&form.edit)}) {
    const std::string kind = ClassOf(control->Handle());
    EXPECT_EQ(TextOf(control->Handle()), created) << kind;
    // The text is checked twice, from the window and from the object, since either path could lose
    // characters in its own conversion.
    EXPECT_EQ(control->Caption(), created) << kind;
    control->SetCaption(changed);
    EXPECT_EQ(TextOf(control->Handle()), changed) << kind;
    EXPECT_EQ(control->Caption(), changed) << kind;
  }

  // The same texts go through the message box as well, as its title and its body.
  application.SetTitle(created);
  SeenBox box;
  {
    BoxAnswerer answerer;
    application.MessageDlg(changed);
    box = answerer.Result();
  }
  ASSERT_TRUE(box.seen);
  EXPECT_EQ(box.title, created);
  EXPECT_EQ(box.text, changed);
}

TEST_F(UiTest, RadioGroupReportsOnlyTheUsersChangeOfItem) {
  SampleForm form;
  application.CreateForm(form);
  // BM_CLICK makes the button act as if the user had pressed it, so this is the kind of change
  // that must be reported.
  SendMessageW(form.radio.ItemHandle(1), BM_CLICK, 0, 0);
  EXPECT_EQ(form.radio.ItemIndex(), 1);
  EXPECT_EQ(form.radioClicks, 1);
  SendMessageW(form.radio.ItemHandle(1), BM_CLICK, 0, 0);  // the selected item again
  EXPECT_EQ(form.radioClicks, 1);
  form.radio.SetItemIndex(0);  // from the program: no event
  EXPECT_EQ(form.radioClicks, 1);
  // Although no event fires, the mark must really move: item 0 becomes checked and item 1 is
  // cleared.
  EXPECT_EQ(SendMessageW(form.radio.ItemHandle(0), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(form.radio.ItemHandle(1), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

// A dialog that is shown modally over SampleForm.
class ModalForm : public ui::Form {
 public:
  ModalForm() : ui::Form(ModalArgs()) {}
  ui::Button ok;
  ui::Button cancel;
  // Makes FormCloseQuery refuse, so a test can try to close the form in vain.
  bool refuseClose = false;
  int shows = 0;

 protected:
  // Static because it is called for the base class's argument, before the object itself exists.
  static ui::FormArgs ModalArgs() {
    ui::FormArgs args = ArgsFor("TarnUiTestModal", "Диалог");
    args.border = ui::BorderStyle::Dialog;
    args.clientWidth = 200;
    args.clientHeight = 80;
    return args;
  }
  void CreateControls() override {
    ok.Create(*this, ui::ControlArgs{8, 40, 75, 25, "ОК"}.TabStop());
    cancel.Create(*this, ui::ControlArgs{100, 40, 75, 25, "Отмена"}.TabStop());
    // The two buttons end the showing in different ways: this one sets a result directly, the
    // other goes through Close.
    ok.OnClick = [this] { SetModalResult(ui::mrOk); };
    cancel.OnClick = [this] { Close(); };
  }
  void FormShow() override { ++shows; }
  void FormCloseQuery(bool& canClose) override { canClose = !refuseClose; }
};

// Runs an action on another thread once the window is visible; joined by the destructor.
class WhenVisible {
 public:
  // The window handle is copied, so the form must have been created with CreateForm beforehand. If
  // the window does not become visible within 10 seconds the action is skipped, and a modal
  // showing that waits for it stays open.
  WhenVisible(HWND window, std::function<void()> action)
      : worker_([window, action] {
          if (WaitUntil([&] { return IsWindowVisible(window) != FALSE; }, 10000)) action();
        }) {}
  // Waiting here is what lets a test read variables the action wrote by reference: once the scope
  // ends, the writes are done.
  ~WhenVisible() { worker_.join(); }
  WhenVisible(const WhenVisible&) = delete;
  WhenVisible& operator=(const WhenVisible&) = delete;

 private:
  std::thread worker_;
};

TEST_F(UiTest, ShowModalDisablesTheOtherWindowsUntilItCloses) {
  SampleForm main;
  ModalForm dialog;
  application.CreateForm(main);
  application.CreateForm(dialog);
  main.Show();

  bool mainEnabledWhileModal = true;
  int result = 0;
  {
    WhenVisible closer(dialog.Handle(), [&] {
      // Sampled on the second thread while ShowModal blocks the first one, which is the one moment
      // when the main window should be disabled.
      mainEnabledWhileModal = IsWindowEnabled(main.Handle()) != FALSE;
      PostMessageW(dialog.Handle(), WM_CLOSE, 0, 0);
    });
    result = dialog.ShowModal();
  }
  // The window was closed with WM_CLOSE and no button set a result, so the showing counts as
  // cancelled.
  EXPECT_EQ(result, ui::mrCancel);
  EXPECT_FALSE(mainEnabledWhileModal);
  EXPECT_TRUE(IsWindowEnabled(main.Handle()));
  EXPECT_FALSE(dialog.Visible());
  EXPECT_EQ(dialog.shows, 1);

  // A button that sets a result ends the showing with it.
  {
    // The same dialog object is shown a second time, so the result of the first showing must not
    // end this one early.
    WhenVisible presser(dialog.Handle(),
                        [&] { PostMessageW(dialog.ok.Handle(), BM_CLICK, 0, 0); });
    result = dialog.ShowModal();
  }
  EXPECT_EQ(result, ui::mrOk);
  EXPECT_EQ(dialog.shows, 2);
}

TEST_F(UiTest, ModalFormKeepsItsPlaceBetweenShowings) {
  SampleForm main;
  ModalForm dialog;
  application.CreateForm(main);
  application.CreateForm(dialog);
  main.Show();

  POINT first{};
  {
    WhenVisible mover(dialog.Handle(), [&] {
      RECT r{};
      GetWindowRect(dialog.Handle(), &r);
      first = POINT{r.left, r.top};
      // SWP_NOSIZE makes the two zeros meaningless; the window only moves, to 40,30.
      SetWindowPos(dialog.Handle(), nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      PostMessageW(dialog.Handle(), WM_CLOSE, 0, 0);
    });
    dialog.ShowModal();
  }
  // The first showing centres the form on the screen, with the same integer halving as here. For a
  // width of 200 on a 1024 screen that gives (1024 - 200) / 2 = 412.
  EXPECT_EQ(first.x, (GetSystemMetrics(SM_CXSCREEN) - dialog.Width()) / 2);
  EXPECT_EQ(first.y, (GetSystemMetrics(SM_CYSCREEN) - dialog.Height()) / 2);

  POINT second{};
  {
    WhenVisible closer(dialog.Handle(), [&] {
      RECT r{};
      GetWindowRect(dialog.Handle(), &r);
      second = POINT{r.left, r.top};
      PostMessageW(dialog.Handle(), WM_CLOSE, 0, 0);
    });
    dialog.ShowModal();
  }
  // Centring again on the second showing would undo the move, so the place left at the first close
  // must come back.
  EXPECT_EQ(second.x, 40);
  EXPECT_EQ(second.y, 30);
}

TEST_F(UiTest, RefusedCloseKeepsTheModalFormOpen) {
  SampleForm main;
  ModalForm dialog;
  application.CreateForm(main);
  application.CreateForm(dialog);
  dialog.refuseClose = true;
  bool stillVisibleAfterClose = false;
  int result = 0;
  {
    WhenVisible closer(dialog.Handle(), [&] {
      // Sent, not posted: it returns once the form has decided, so the visibility read on the next
      // line is the outcome of the refusal.
      SendMessageW(dialog.Handle(), WM_CLOSE, 0, 0);
      stillVisibleAfterClose = IsWindowVisible(dialog.Handle()) != FALSE;
      // Ends the test's showing while refuseClose is still true: a result set by a button is
      // expected to close the form where WM_CLOSE was refused.
      PostMessageW(dialog.ok.Handle(), BM_CLICK, 0, 0);
    });
    result = dialog.ShowModal();
  }
  EXPECT_TRUE(stillVisibleAfterClose);
  EXPECT_EQ(result, ui::mrOk);
}

struct KeyCase {
  const char* name;
  bool withDefault;
  bool withCancel;
  WPARAM key;
  int okClicks;      // of the default button
  int cancelClicks;  // of the cancel button
  bool closes;       // Esc without a cancel button closes the form (here the main one)
};

class DialogKeyTest : public UiTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(DialogKeyTest, EnterAndEscReachOnlyTheButtonsSetForThem) {
  const KeyCase& c = GetParam();
  class KeyForm : public ui::Form {
   public:
    KeyForm() : ui::Form(ArgsFor("TarnUiTestKeys", "Клавиши")) {}
    ui::Edit edit;
    ui::Button ok;
    ui::Button cancel;
    int okClicks = 0;
    int cancelClicks = 0;

   protected:
    void CreateControls() override {
      edit.Create(*this, ui::ControlArgs{8, 8, 100, 21}.TabStop());
      ok.Create(*this, ui::ControlArgs{8, 40, 75, 25, "OK"}.TabStop());
      cancel.Create(*this, ui::ControlArgs{100, 40, 75, 25, "Отмена"}.TabStop());
      ok.OnClick = [this] { ++okClicks; };
      cancel.OnClick = [this] { ++cancelClicks; };
    }
  } form;
  application.CreateForm(form);
  // Each case sets both buttons or neither, so the cases without them check that Enter and Esc do
  // not pick a button on their own.
  if (c.withDefault) form.SetDefaultButton(&form.ok);
  if (c.withCancel) form.SetCancelButton(&form.cancel);
  form.Show();
  // The edit has the focus so that the key must find its way to a button; a focused button might
  // take the key itself.
  form.edit.SetFocus();
  ASSERT_EQ(GetFocus(), form.edit.Handle());

  // Posted so that the keys pass through the message loop, where dialog keys are handled; sent
  // messages would go straight to the edit. The lParam of a press is repeat count 1, and the
  // release adds the two top bits for "was down" and "going up".
  PostMessageW(form.edit.Handle(), WM_KEYDOWN, c.key, 1);
  PostMessageW(form.edit.Handle(), WM_KEYUP, c.key, 0xC0000001);
  application.ProcessMessages();
  EXPECT_EQ(form.okClicks, c.okClicks);
  EXPECT_EQ(form.cancelClicks, c.cancelClicks);
  // The form under test is the main one, so closing it shows up as the application being
  // terminated.
  EXPECT_EQ(application.Terminated(), c.closes);
}

// Enter without a default button does nothing at all, while Esc without a cancel button closes the
// form.
INSTANTIATE_TEST_SUITE_P(
    Keys, DialogKeyTest,
    ::testing::Values(KeyCase{"EnterWithDefault", true, true, VK_RETURN, 1, 0, false},
                      KeyCase{"EscWithCancel", true, true, VK_ESCAPE, 0, 1, false},
                      KeyCase{"EnterWithout", false, false, VK_RETURN, 0, 0, false},
                      KeyCase{"EscWithout", false, false, VK_ESCAPE, 0, 0, true}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(UiTest, TabMovesThroughTheTabStopsInCreationOrder) {
  SampleForm form;
  application.CreateForm(form);
  form.Show();
  // The walk starts on the first stop, so five Tabs visit the other four and wrap round to it.
  form.failing.SetFocus();
  // The radio group takes a single stop, on its first item, which no one has changed here; the
  // second item is not visited.
  const HWND order[] = {form.working.Handle(), form.check.Handle(), form.radio.ItemHandle(0),
                        form.edit.Handle(), form.failing.Handle()};
  for (HWND expected : order) {
    // The focus is asked for anew on each round, since each Tab has moved it to another window.
    PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 1);
    PostMessageW(GetFocus(), WM_KEYUP, VK_TAB, 0xC0000001);
    application.ProcessMessages();
    EXPECT_EQ(GetFocus(), expected) << TextOf(expected);
  }
}

// A link label is a Tab stop like the button before it, and Enter or Space on it follows it
// (Enter does not reach the default button); a plain label is passed over.
TEST_F(UiTest, LinkIsReachedWithTabAndFollowedWithEnterOrSpace) {
  class LinkForm : public ui::Form {
   public:
    LinkForm() : ui::Form(ArgsFor("TarnUiTestLink", "Ссылка")) {}
    ui::Button ok;
    ui::Label plain;
    ui::Label link;
    int follows = 0;
    int okClicks = 0;

   protected:
    void CreateControls() override {
      // Created first although it lies below the labels, which shows that Tab follows creation and
      // not position.
      ok.Create(*this, ui::ControlArgs{8, 40, 75, 25, "OK"}.TabStop());
      plain.Create(*this, ui::ControlArgs{8, 8, 100, 13, "Сайт:"});
      link.Create(*this, ui::ControlArgs{110, 8, 140, 13, "tarnwick.example.org"},
                  ui::Label::Options{}.Link());
      ok.OnClick = [this] { ++okClicks; };
      link.OnClick = [this] { ++follows; };
      // With a default button set, an Enter that the link failed to take would show up in
      // okClicks.
      SetDefaultButton(&ok);
    }
  } form;
  application.CreateForm(form);
  form.Show();
  form.ok.SetFocus();
  // Posts a full key press to whatever has the focus at that moment, then handles it before
  // returning, so the next check sees its effect.
  const auto press = [&](WPARAM key) {
    PostMessageW(GetFocus(), WM_KEYDOWN, key, 1);
    PostMessageW(GetFocus(), WM_KEYUP, key, 0xC0000001);
    application.ProcessMessages();
  };
  press(VK_TAB);
  ASSERT_EQ(GetFocus(), form.link.Handle());
  press(VK_RETURN);
  press(VK_SPACE);
  // One follow for Enter and one for Space; a key handled on both press and release would give
  // more.
  EXPECT_EQ(form.follows, 2);
  EXPECT_EQ(form.okClicks, 0);
  // The link is the last stop, so Tab wraps to the button. The plain label created between them
  // was not visited in either direction.
  press(VK_TAB);
  EXPECT_EQ(GetFocus(), form.ok.Handle());
}

// Links, picture and buttons, some of them inside a panel, whose events must reach the form.
class EventForm : public ui::Form {
 public:
  EventForm() : ui::Form(ArgsFor("TarnUiTestEvents", "События")) {}
  ui::Image background;
  ui::Label link;
  ui::Label transparent;
  ui::Panel panel;
  ui::Label linkInPanel;
  ui::Button button;
  ui::Button buttonInPanel;
  // Handlers add their names in the order they run, and tests compare the whole list, so an extra
  // event fails as surely as a lost one.
  std::vector<std::string> events;
  POINT lastRightClick{};

 protected:
  void CreateControls() override {
    // Fills the top 100 pixels. The transparent label at 8,8 lies over it, while the link and the
    // panel start at 110, clear of the picture.
    background.Create(*this, ui::ControlArgs{0, 0, 300, 100}, ui::Image::Options{}.Background());
    background.SetFill(ui::Color(RGB(255, 0, 0)));
    link.Create(*this, ui::ControlArgs{8, 110, 140, 13, "tarnwick.example.org"},
                ui::Label::Options{}.Colored(ui::Color::System(COLOR_HIGHLIGHT)));
    transparent.Create(*this, ui::ControlArgs{8, 8, 120, 20, "Поверх"},
                       ui::Label::Options{}.Transparent());
    panel.Create(*this, ui::ControlArgs{150, 110, 140, 80});
    linkInPanel.Create(*this, ui::ControlArgs{4, 4, 100, 13, "ссылка"}.In(panel));
    button.Create(*this, ui::ControlArgs{8, 140, 75, 25, "Запуск"});
    buttonInPanel.Create(*this, ui::ControlArgs{4, 30, 75, 25, "В панели"}.In(panel));
    link.OnClick = [this] { events.push_back("click"); };
    link.OnMouseMove = [this] { events.push_back("move"); };
    link.OnMouseLeave = [this] { events.push_back("leave"); };
    linkInPanel.OnClick = [this] { events.push_back("panel click"); };
    button.OnClick = [this] { events.push_back("button"); };
    // The point arrives in screen coordinates, as WM_CONTEXTMENU carries it; RoutedEventTest sends
    // 321,123 and expects the same numbers.
    button.OnRightClick = [this](POINT at) {
      events.push_back("button right");
      lastRightClick = at;
    };
    buttonInPanel.OnClick = [this] { events.push_back("panel button"); };
    buttonInPanel.OnRightClick = [this](POINT at) {
      events.push_back("panel button right");
      lastRightClick = at;
    };
  }
  // Records client coordinates, so a press that arrives by way of a child control must not keep
  // the child's own.
  void FormMouseDown(ui::MouseButton, int x, int y) override {
    events.push_back("form down " + std::to_string(x) + "," + std::to_string(y));
  }
};

TEST_F(UiTest, LinkLabelReportsClickMoveAndLeave) {
  EventForm form;
  application.CreateForm(form);
  form.Show();
  HWND link = form.link.Handle();
  SendMessageW(link, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
  // A second move inside the label is reported again, so the handler hears of each move and not
  // only of entering.
  SendMessageW(link, WM_MOUSEMOVE, 0, MAKELPARAM(4, 3));
  SendMessageW(link, WM_MOUSELEAVE, 0, 0);
  SendMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  SendMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  application.ProcessMessages();
  // The click comes with the release, and neither press nor release is reported to the form
  // besides.
  const std::vector<std::string> expected{"move", "move", "leave", "click"};
  EXPECT_EQ(form.events, expected);
}

struct RoutedCase {
  const char* name;
  // Cases are built before any form exists, so they hold a function that finds the control later.
  // The lambdas capture nothing, which is what lets them convert to this plain pointer.
  HWND (*target)(EventForm&);
  UINT message;
  const char* event;
};

class RoutedEventTest : public UiTest, public ::testing::WithParamInterface<RoutedCase> {};

TEST_P(RoutedEventTest, EventsOfControlsReachTheirHandlers) {
  const RoutedCase& c = GetParam();
  EventForm form;
  application.CreateForm(form);
  form.Show();
  HWND target = c.target(form);
  if (c.message == WM_CONTEXTMENU) {
    // wParam names the window that was clicked and lParam the place on the screen, as the system
    // fills them for a right click.
    SendMessageW(target, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(target), MAKELPARAM(321, 123));
  } else if (c.message == BM_CLICK) {
    SendMessageW(target, BM_CLICK, 0, 0);
  } else {
    // The link case is named by its button-down message, but the click needs the release too.
    SendMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageW(target, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  }
  application.ProcessMessages();
  // Exactly one event is expected, so one delivered both by the panel and by the form would fail.
  ASSERT_EQ(form.events, std::vector<std::string>{c.event});
  if (c.message == WM_CONTEXTMENU) {
    EXPECT_EQ(form.lastRightClick.x, 321);
    EXPECT_EQ(form.lastRightClick.y, 123);
  }
}

// A control in a panel sends its notifications to the panel, its direct parent. The cases with
// "InPanel" check that they still get to the handlers.
INSTANTIATE_TEST_SUITE_P(
    Controls, RoutedEventTest,
    ::testing::Values(
        RoutedCase{"Button", [](EventForm& f) { return f.button.Handle(); },
                   BM_CLICK, "button"},
        RoutedCase{"ButtonInPanel",
                   [](EventForm& f) { return f.buttonInPanel.Handle(); }, BM_CLICK,
                   "panel button"},
        RoutedCase{"RightClick", [](EventForm& f) { return f.button.Handle(); },
                   WM_CONTEXTMENU, "button right"},
        RoutedCase{"RightClickInPanel",
                   [](EventForm& f) { return f.buttonInPanel.Handle(); },
                   WM_CONTEXTMENU, "panel button right"},
        RoutedCase{"LinkInPanel",
                   [](EventForm& f) { return f.linkInPanel.Handle(); },
                   WM_LBUTTONDOWN, "panel click"}),
    [](const ::testing::TestParamInfo<RoutedCase>& info) { return std::string(info.param.name); });

TEST_F(UiTest, PressOnABackgroundPictureReachesTheForm) {
  EventForm form;
  application.CreateForm(form);
  form.SetPosition(100, 100);
  form.Show();
  UpdateWindow(form.Handle());
  POINT inPicture{200, 60};  // client point on the picture, clear of the other controls
  POINT onScreen = inPicture;
  ClientToScreen(form.Handle(), &onScreen);
  // The system must see the form and not the picture at this point, or the real press below would
  // go to the picture's window.
  ASSERT_EQ(WindowFromPoint(onScreen), form.Handle()) << "the picture takes the press itself";
  // A real press: the system decides where it goes.
  SetCursorPos(onScreen.x, onScreen.y);
  INPUT press[2] = {};
  press[0].type = press[1].type = INPUT_MOUSE;
  press[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  press[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  // Both events go in with one call, so no other input can come between press and release.
  SendInput(2, press, sizeof(INPUT));
  // Input from SendInput reaches the queue some time later, so messages are pumped until the form
  // has recorded something, for at most 5 seconds.
  WaitUntil(
      [&] {
        application.ProcessMessages();
        return !form.events.empty();
      },
      5000);
  ASSERT_FALSE(form.events.empty());
  // The coordinates are the form's own client ones, equal to the point chosen above.
  EXPECT_EQ(form.events.front(), "form down 200,60");
}

TEST_F(UiTest, TransparentLabelShowsThePictureBeneathIt) {
  EventForm form;
  application.CreateForm(form);
  form.SetPosition(100, 100);
  form.Show();
  // RDW_UPDATENOW paints the form and its children within the call, so the pixels read next are
  // already drawn.
  RedrawWindow(form.Handle(), nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // The label's right part holds no text: there the red picture must show, not the form.
  COLORREF beneath = CLR_INVALID;
  {
    HDC dc = GetDC(form.transparent.Handle());
    // The label is 120 x 20, so 115,17 lies near its lower right corner. It is read through the
    // label's own DC, which shows what the label itself painted or left.
    beneath = GetPixel(dc, 115, 17);
    ReleaseDC(form.transparent.Handle(), dc);
  }
  EXPECT_EQ(beneath, RGB(255, 0, 0));
  COLORREF link = CLR_INVALID;
  {
    HDC dc = GetDC(form.link.Handle());
    link = GetPixel(dc, 136, 6);  // right of the text
    ReleaseDC(form.link.Handle(), dc);
  }
  // A label without the transparent option fills its background with the form's face colour.
  EXPECT_EQ(link, GetSysColor(COLOR_BTNFACE));
}

TEST_F(UiTest, RunEndsWhenTheMainFormClosesAndNotWhenTheCloseIsRefused) {
  class Main : public ui::Form {
   public:
    Main() : ui::Form(ArgsFor("TarnUiTestMain", "Главное")) {}
    int queries = 0;

   protected:
    // Refuses at the first query and agrees from the second on; the count also tells how often the
    // form was asked.
    void FormCloseQuery(bool& canClose) override { canClose = ++queries > 1; }
  } main;
  application.CreateForm(main);
  // The first close is refused, the second allowed; both are waiting before the loop starts.
  PostMessageW(main.Handle(), WM_CLOSE, 0, 0);
  PostMessageW(main.Handle(), WM_CLOSE, 0, 0);
  // Returns once the second close ends the loop. Had the refused one ended it, queries would be 1.
  application.Run();
  EXPECT_EQ(main.queries, 2);
  EXPECT_TRUE(application.Terminated());
  EXPECT_TRUE(main.Visible());  // the main form is shown by Run and not hidden by its close
}

TEST_F(UiTest, TerminateBeforeRunKeepsTheMainFormHidden) {
  SampleForm main;
  application.CreateForm(main);
  application.Terminate();
  // Must return at once and without showing the form; a loop that started regardless would wait
  // here with nothing to end it.
  application.Run();
  EXPECT_FALSE(main.Visible());
}

TEST_F(UiTest, QuitSeenByProcessMessagesTerminates) {
  SampleForm main;
  application.CreateForm(main);
  EXPECT_FALSE(application.Terminated());
  // WM_QUIT is taken out of the queue by whoever reads it, so ProcessMessages has to remember it,
  // or a later Run would not know that it should end.
  PostQuitMessage(0);
  application.ProcessMessages();
  EXPECT_TRUE(application.Terminated());
}

// The first form created becomes the main one: it has no owner and asks for a taskbar button, and
// the later form is owned by it.
TEST_F(UiTest, SecondaryFormsAreOwnedByTheMainFormWithItsTaskbarButton) {
  SampleForm main;
  ModalForm dialog;
  application.CreateForm(main);
  application.CreateForm(dialog);
  EXPECT_EQ(GetWindow(main.Handle(), GW_OWNER), nullptr);
  EXPECT_NE(GetWindowLongPtrW(main.Handle(), GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
  EXPECT_EQ(GetWindow(dialog.Handle(), GW_OWNER), main.Handle());
}

TEST_F(UiTest, ClassTheSystemRefusesIsAnErrorAndCreatesNothing) {
  // Longer than any atom: no system registers it.
  const std::string refused(300, 'T');
  class Refused : public ui::Form {
   public:
    explicit Refused(const std::string& className)
        : ui::Form(ArgsFor(className.c_str(), "Отказ")) {}
  } form(refused);
  // Caught by hand and not with EXPECT_THROW, because the message is checked too and must name the
  // class.
  try {
    application.CreateForm(form);
    ADD_FAILURE() << "a refused class went unnoticed";
  } catch (const tarn::AppError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot register window class " + refused);
  }
  // A failed creation leaves the object without a window.
  EXPECT_EQ(form.Handle(), nullptr);

  // The bare message window registers its class in its own constructor, so there the refusal comes
  // straight from it.
  EXPECT_THROW(ui::MessageWindow(refused.c_str(), ui::MessageWindow::Kind::MessageOnly,
                                 [](UINT, WPARAM, LPARAM, LRESULT&) { return false; }),
               tarn::AppError);
}

// Both forms share one window class and so one window procedure, which must find the right object
// for each window. Two clicks on one and one on the other would show a mix-up.
TEST_F(UiTest, FormsOfOneClassEachGetTheirOwnMessages) {
  SampleForm first, second;
  application.CreateForm(first);
  application.CreateForm(second);
  SendMessageW(second.working.Handle(), BM_CLICK, 0, 0);
  SendMessageW(second.working.Handle(), BM_CLICK, 0, 0);
  SendMessageW(first.working.Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(first.workingClicks, 1);
  EXPECT_EQ(second.workingClicks, 2);
}

TEST_F(UiTest, WindowDestroyedUnderItsObjectLeavesNoHandleBehind) {
  SampleForm form;
  application.CreateForm(form);
  // Destroyed through the system behind the object's back; the object must drop its handle, since
  // Windows may later give the same value to another window.
  DestroyWindow(form.Handle());
  EXPECT_EQ(form.Handle(), nullptr);
  EXPECT_FALSE(form.Visible());

  int seen = 0;
  ui::MessageWindow window("TarnUiTestMessages", ui::MessageWindow::Kind::MessageOnly,
                           [&](UINT message, WPARAM, LPARAM, LRESULT&) {
                             // Counts WM_APP alone, so the messages that come with creating and
                             // destroying the window do not disturb the result.
                             if (message == WM_APP) ++seen;
                             return false;
                           });
  SendMessageW(window.Handle(), WM_APP, 0, 0);
  EXPECT_EQ(seen, 1);
  DestroyWindow(window.Handle());
  EXPECT_EQ(window.Handle(), nullptr);
}

// Records what reaches the typed hooks of a form.
class HookForm : public ui::Form {
 public:
  HookForm() : ui::Form(ArgsFor("TarnUiTestHooks", "События формы")) {}
  std::vector<std::string> events;

 protected:
  void FormMouseMove(int x, int y) override { Add("move", x, y); }
  // Calls any button other than the right one "middle up"; the cases below release just these two.
  void FormMouseUp(ui::MouseButton button, int x, int y) override {
    Add(button == ui::MouseButton::Right ? "right up" : "middle up", x, y);
  }
  void FormCaptureLost() override { events.push_back("capture lost"); }
  void FormContextMenu(POINT screen) override { Add("menu key", screen.x, screen.y); }
  void FormCommand(WORD id) override { events.push_back("command " + std::to_string(id)); }
  void FormEndSession() override { events.push_back("end session"); }

 private:
  // Writes events as "move 5,6", the form in which the cases spell them.
  void Add(const char* what, int x, int y) {
    events.push_back(std::string(what) + " " + std::to_string(x) + "," + std::to_string(y));
  }
};

struct HookCase {
  const char* name;
  UINT message;
  WPARAM wParam;  // kToForm: the form's own window
  LPARAM lParam;
  const char* event;  // nullptr: nothing reaches the form
};

// Marks a case that needs the form's handle, which is not known when the cases are built; the test
// puts the real one in.
constexpr WPARAM kToForm = ~WPARAM(0);
constexpr LPARAM kOtherWindow = 1;  // a window handle that is not the form's

class FormHookTest : public UiTest, public ::testing::WithParamInterface<HookCase> {};

TEST_P(FormHookTest, RawMessagesArriveAsTypedEvents) {
  const HookCase& c = GetParam();
  HookForm form;
  application.CreateForm(form);
  // The position is part of an expected value: a menu asked for by key is reported at the form's
  // corner, 120,90.
  form.SetPosition(120, 90);
  form.Show();
  const WPARAM wParam = c.wParam == kToForm ? reinterpret_cast<WPARAM>(form.Handle()) : c.wParam;
  // A zero in a capture case is replaced by the form's own handle. The capture then passes to the
  // window that already had it, and that is no loss to report.
  const LPARAM lParam = c.message == WM_CAPTURECHANGED && c.lParam == 0
                            ? reinterpret_cast<LPARAM>(form.Handle())
                            : c.lParam;
  // Sent, not posted: the hooks run within the call, and real pointer moves stay queued.
  SendMessageW(form.Handle(), c.message, wParam, lParam);
  const std::vector<std::string> expected =
      c.event ? std::vector<std::string>{c.event} : std::vector<std::string>{};
  EXPECT_EQ(form.events, expected);
}

// An lParam of -1 means the menu came from the keyboard and has no pointer position, so the form's
// corner is used; with a real position the form's hook stays quiet. WM_ENDSESSION counts only when
// wParam is TRUE, since FALSE says the session goes on.
INSTANTIATE_TEST_SUITE_P(
    Messages, FormHookTest,
    ::testing::Values(
        HookCase{"MouseMove", WM_MOUSEMOVE, 0, MAKELPARAM(5, 6), "move 5,6"},
        // A right button's release reaches the form alone, with no context menu after it.
        HookCase{"RightUp", WM_RBUTTONUP, 0, MAKELPARAM(7, 8), "right up 7,8"},
        HookCase{"MiddleUp", WM_MBUTTONUP, 0, MAKELPARAM(9, 10), "middle up 9,10"},
        HookCase{"CaptureToAnother", WM_CAPTURECHANGED, 0, kOtherWindow, "capture lost"},
        HookCase{"CaptureToItself", WM_CAPTURECHANGED, 0, 0, nullptr},
        HookCase{"MenuKey", WM_CONTEXTMENU, kToForm, -1, "menu key 120,90"},
        HookCase{"MenuByMouseIsTheSystems", WM_CONTEXTMENU, kToForm, MAKELPARAM(250, 200),
                 nullptr},
        HookCase{"CommandOfNoControl", WM_COMMAND, 1005, 0, "command 1005"},
        HookCase{"EndSession", WM_ENDSESSION, TRUE, 0, "end session"},
        HookCase{"SessionGoesOn", WM_ENDSESSION, FALSE, 0, nullptr}),
    [](const ::testing::TestParamInfo<HookCase>& info) { return std::string(info.param.name); });

// Agreeing to the question is not yet the end of the session: the hook for that must stay silent
// until WM_ENDSESSION comes.
TEST_F(UiTest, EndOfSessionIsAgreedToWithoutAsking) {
  HookForm form;
  application.CreateForm(form);
  EXPECT_EQ(SendMessageW(form.Handle(), WM_QUERYENDSESSION, 0, 0), TRUE);
  EXPECT_TRUE(form.events.empty());
}

// A flat button over a form that paints what lies behind it.
class FlatForm : public ui::Form {
 public:
  FlatForm() : ui::Form(ArgsFor("TarnUiTestFlat", "Плоская кнопка")) {}
  ui::FlatButton button;
  static constexpr COLORREF kBehind = RGB(0, 128, 255);

 protected:
  void CreateControls() override {
    button.Create(*this, ui::ControlArgs{20, 20, 25, 25, "Запустить все"}, nullptr);
  }
  // Fills the whole client area with one known colour, so the button's see-through parts can be
  // recognised by a single pixel.
  void FormPrintClient(HDC dc) override {
    RECT client{};
    GetClientRect(Handle(), &client);
    ui::Brush fill(CreateSolidBrush(kBehind));
    FillRect(dc, &client, fill.Get());
  }
};

TEST_F(UiTest, FlatButtonShowsItsBorderOnlyWhileThePointerIsOverIt) {
  FlatForm form;
  application.CreateForm(form);
  form.SetPosition(100, 100);
  form.Show();
  HWND button = form.button.Handle();
  RECT onScreen{};
  GetWindowRect(button, &onScreen);
  // The real pointer goes over the button too. When a window asks to track the pointer and it is
  // elsewhere, Windows reports a leave at once, which would end the hover under test.
  SetCursorPos((onScreen.left + onScreen.right) / 2, (onScreen.top + onScreen.bottom) / 2);
  // Paints what is waiting to be painted, then reads the button's outermost pixel, where the
  // border lies when it is drawn.
  auto corner = [&] {
    UpdateWindow(button);
    HDC dc = GetDC(button);
    const COLORREF pixel = GetPixel(dc, 0, 0);
    ReleaseDC(button, dc);
    return pixel;
  };
  RedrawWindow(button, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
  EXPECT_EQ(corner(), FlatForm::kBehind);
  SendMessageW(button, WM_MOUSEMOVE, 0, MAKELPARAM(12, 12));
  // The border's upper left edge takes the system's highlight colour, so this pixel tells a border
  // from the background.
  EXPECT_EQ(corner(), GetSysColor(COLOR_BTNHIGHLIGHT));
  SendMessageW(button, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(corner(), FlatForm::kBehind);
}

// Builds its own Application instead of using UiTest, whose fixture puts the taskbar entry on the
// main form.
TEST(UiOwnerWindowTest, TaskbarEntryFollowsTheMainFormUnlessHidden) {
  ui::Application application(ui::TaskbarEntry::OwnerWindow);
  application.SetTitle("Tarnwick");
  SampleForm main;
  application.CreateForm(main);
  HWND entry = application.OwnerWindow();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(TextOf(entry), "Tarnwick");
  // In this mode even the main form has an owner, the hidden window that stands for the program on
  // the taskbar.
  EXPECT_EQ(GetWindow(main.Handle(), GW_OWNER), entry);

  EXPECT_FALSE(IsWindowVisible(entry));
  main.Show();
  EXPECT_TRUE(IsWindowVisible(entry));
  main.Hide();
  EXPECT_FALSE(IsWindowVisible(entry));

  // From here on showing the main form no longer brings the entry back, as it did a few lines
  // above.
  application.SetTaskbarEntryVisible(false);
  main.Show();
  EXPECT_FALSE(IsWindowVisible(entry));
  application.ProcessMessages();
}

// ---- DPI

TEST(UiDpiTest, LayoutPixelsAndFontsScaleAsWindowsScalesThem) {
  struct Case {
    int dpi, value, scaled, font11, font21;
  };
  // Positions scale by the ratio, rounded; fonts go through points (11 px are 8 pt, 21 px 16 pt).
  const Case cases[] = {
      {96, 165, 165, 11, 21}, {120, 165, 206, 13, 27}, {144, 165, 248, 16, 32},
      {144, 304, 456, 16, 32}, {192, 15, 30, 21, 43},
  };
  // At 144 dpi 165 gives 247.5 and rounds to 248. The 11 px font is 8.25 pt, rounded to 8, and 8 x
  // 144 / 72 = 16; scaling the pixels directly would give 16.5. At 120 dpi 21 px are 16 pt, or
  // 26.7, so 27.
  for (const Case& c : cases) {
    EXPECT_EQ(ui::Scale(c.value, c.dpi), c.scaled) << c.dpi;
    // Going back must give the starting value despite the rounding: 206 x 96 / 120 = 164.8, which
    // rounds to 165.
    EXPECT_EQ(ui::Unscale(c.scaled, c.dpi), c.value) << c.dpi;
    EXPECT_EQ(ui::FontHeight(11, c.dpi), c.font11) << c.dpi;
    EXPECT_EQ(ui::FontHeight(21, c.dpi), c.font21) << c.dpi;
  }
}

TEST(UiDpiTest, KeyedPictureScalesWithoutTheKeyBleedingIntoItsEdges) {
  // A 4 x 4 picture: a 2 x 2 blue square in the middle, the key around it.
  HDC screen = GetDC(nullptr);
  // Made from the screen's DC; a bitmap compatible with a fresh memory DC would be monochrome.
  ui::Bitmap source(CreateCompatibleBitmap(screen, 4, 4));
  ReleaseDC(nullptr, screen);
  {
    ui::MemoryDC dc(nullptr);
    // The block ends this selection before the picture is scaled, because a bitmap can be selected
    // into one DC at a time.
    ui::Selection select(dc.Get(), source.Get());
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        SetPixel(dc.Get(), x, y, x >= 1 && x <= 2 && y >= 1 && y <= 2 ? RGB(0, 0, 255) : ui::kGlyphKey);
  }
  // 150 % and 200 %: only the key and the square's own colour, never a mix of the two.
  for (int size : {6, 8}) {
    ui::Bitmap scaled(ui::ScaledPicture({source.Get()}, size, size, ui::kGlyphKey));
    const ui::Pixels pixels = ui::ReadPixels(scaled.Get());
    ASSERT_EQ(pixels.width, size);
    ASSERT_EQ(pixels.height, size);
    int blue = 0;
    for (const RGBQUAD& p : pixels.data) {
      const COLORREF colour = RGB(p.rgbRed, p.rgbGreen, p.rgbBlue);
      // Smoothing would blend blue with the key along the edges, and such mixed pixels would no
      // longer count as transparent.
      EXPECT_TRUE(colour == ui::kGlyphKey || colour == RGB(0, 0, 255)) << std::hex << colour;
      if (colour == RGB(0, 0, 255)) ++blue;
    }
    // The count is checked only at 200 %, where each source pixel becomes exactly 2 x 2; at 150 %
    // the test checks the colours alone.
    if (size == 8) {
      EXPECT_EQ(blue, 16);  // the square, 4 x 4 at 200 %
    }
  }
}

TEST(UiDpiTest, NearestLargerPictureIsTheOneScaledDown) {
  HDC screen = GetDC(nullptr);
  ui::Bitmap small(CreateCompatibleBitmap(screen, 16, 16)), large(CreateCompatibleBitmap(screen, 32, 32));
  ReleaseDC(nullptr, screen);
  // Gives each size a colour of its own, so one pixel of the result tells which picture it was
  // made from.
  auto fill = [](HBITMAP bitmap, int size, COLORREF colour) {
    ui::MemoryDC dc(nullptr);
    ui::Selection select(dc.Get(), bitmap);
    RECT all{0, 0, size, size};
    ui::Brush brush(CreateSolidBrush(colour));
    FillRect(dc.Get(), &all, brush.Get());
  };
  fill(small.Get(), 16, RGB(255, 0, 0));
  fill(large.Get(), 32, RGB(0, 255, 0));
  // 24 lies between 16 and 32: the 32 px picture must be scaled down, although the other is just
  // as near in size.
  ui::Bitmap at150(ui::ScaledPicture({small.Get(), large.Get()}, 24, 24));
  const ui::Pixels pixels = ui::ReadPixels(at150.Get());
  ASSERT_EQ(pixels.width, 24);
  EXPECT_EQ(pixels.data[0].rgbGreen, 255) << "the 16 px picture was blown up";
  EXPECT_EQ(pixels.data[0].rgbRed, 0);
}

// Moved to a monitor of another DPI, a form takes the suggested place, its layout scaled, its
// fonts in points; and back again it is exactly as before.
TEST_F(UiTest, FormRelaysItselfOutWhenItsDpiChanges) {
  SampleForm form;
  application.CreateForm(form);
  form.SetPosition(40, 30);
  ASSERT_EQ(form.Dpi(), 96) << "the common prefix runs at 96 dpi";
  RECT before{}, outerBefore{};
  GetClientRect(form.Handle(), &before);
  GetWindowRect(form.Handle(), &outerBefore);
  // This prefix draws the frame at 96 dpi whatever the message says: the frame the layer sized
  // the window for at 144 dpi differs from the one it gets by this much.
  const LONG_PTR style = GetWindowLongPtrW(form.Handle(), GWL_STYLE);
  const LONG_PTR exStyle = GetWindowLongPtrW(form.Handle(), GWL_EXSTYLE);
  // An empty client rectangle grows by the frame alone, so its width and height afterwards are the
  // frame's.
  RECT frame144{0, 0, 0, 0};
  ui::AdjustWindowRectForDpi(frame144, static_cast<DWORD>(style), static_cast<DWORD>(exStyle),
                             144);
  // What the layer reserves for the frame at 144 dpi, less the frame actually drawn. The window
  // keeps its outer size, so this difference ends up in the client area.
  const int extraWidth = (frame144.right - frame144.left) -
                         ((outerBefore.right - outerBefore.left) - before.right);
  const int extraHeight = (frame144.bottom - frame144.top) -
                          ((outerBefore.bottom - outerBefore.top) - before.bottom);
  auto fontHeight = [&](HWND control) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font,
               &font);
    return font.lfHeight;
  };
  auto placeOf = [&](HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    // Treats the rectangle as two points and turns screen coordinates into those of the control's
    // parent, which for a control in a panel is the panel.
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  // A negative lfHeight gives the height of the characters without the internal leading; 11 pixels
  // are 8 pt at 96 dpi.
  EXPECT_EQ(fontHeight(form.working.Handle()), -11);

  SIZE asked{};
  // Asks the form what outer size it wants at the new DPI, as Windows does before it suggests a
  // rectangle; the answer comes back in asked.
  SendMessageW(form.Handle(), WM_GETDPISCALEDSIZE, 144, reinterpret_cast<LPARAM>(&asked));
  RECT suggested{200, 150, 200 + asked.cx, 150 + asked.cy};
  // Carries the new DPI in both halves of wParam and the suggested window rectangle in lParam.
  // Sent by hand, since the test has no second monitor to move to.
  SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144),
               reinterpret_cast<LPARAM>(&suggested));
  RECT client{}, outer{};
  GetClientRect(form.Handle(), &client);
  GetWindowRect(form.Handle(), &outer);
  // 300 x 200 grows by half to 450 x 300, plus what the thinner real frame leaves over.
  EXPECT_EQ(client.right, 450 + extraWidth);
  EXPECT_EQ(client.bottom, 300 + extraHeight);
  EXPECT_EQ(outer.left, 200);
  EXPECT_EQ(outer.top, 150);
  EXPECT_EQ(outer.right - outer.left, asked.cx);
  // Each edge is its layout value times 1.5: 96 to 144, 24 to 36, right 176 to 264, bottom 46 to
  // 69.
  const RECT working = placeOf(form.working.Handle());  // 96, 24, 80 x 22
  EXPECT_EQ(working.left, 144);
  EXPECT_EQ(working.top, 36);
  EXPECT_EQ(working.right, 264);
  EXPECT_EQ(working.bottom, 69);
  const RECT inPanel = placeOf(form.inPanel.Handle());  // 4, 4 in the panel
  EXPECT_EQ(inPanel.left, 6);
  EXPECT_EQ(inPanel.top, 6);
  // 8 pt at 144 dpi are 16 pixels. The radio group's inner buttons are checked as well, since they
  // are windows of their own that need the new font too.
  EXPECT_EQ(fontHeight(form.working.Handle()), -16);
  EXPECT_EQ(fontHeight(form.radio.ItemHandle(1)), -16);
  EXPECT_EQ(form.working.Width(), 80) << "the layout stays in 96 dpi pixels";

  // No suggested rectangle this time, so the form has to work out its size for 96 dpi itself.
  SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(96, 96), 0);
  GetClientRect(form.Handle(), &client);
  EXPECT_EQ(client.right, before.right);
  EXPECT_EQ(client.bottom, before.bottom);
  // The layout must be computed from the kept 96 dpi values; scaling the scaled numbers back could
  // gather rounding errors with every change.
  const RECT back = placeOf(form.working.Handle());
  EXPECT_EQ(back.left, 96);
  EXPECT_EQ(back.right, 176);
  EXPECT_EQ(fontHeight(form.working.Handle()), -11);
}

}  // namespace
