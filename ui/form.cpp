/*
 * Runs the life of a top-level window: Create makes it hidden, sized for its monitor, and then its
 * controls; Show and ShowModal place it on the first showing and run FormShow; Close asks the
 * form, then ends the modal loop, ends the program or hides the window. Sizes are kept in layout
 * pixels and become device pixels through dpi_, which ChangeDpi replaces before refitting window,
 * fonts and controls. The form holds fonts and brushes for its controls but only points at the
 * controls themselves, which must leave through RemoveControl before they are destroyed.
 */
#include "ui/form.h"

#include <algorithm>

#include "core/error.h"
#include "core/wide_win32.h"
#include "ui/application.h"
#include "ui/button.h"
#include "ui/control.h"
#include "ui/dpi.h"
#include "ui/window_class.h"

namespace ui {
namespace {

// No style here has WS_VISIBLE, so a window starts hidden. OuterSize measures the frame with the
// same styles.
DWORD StyleOf(const FormArgs& args) {
  switch (args.border) {
    case BorderStyle::Single:
      return WS_CAPTION | WS_SYSMENU;
    case BorderStyle::SingleMinimize:
      return WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    case BorderStyle::Dialog:
      return WS_CAPTION | WS_SYSMENU;
    case BorderStyle::None:
      return WS_POPUP;
    case BorderStyle::Sizeable:
      return WS_OVERLAPPEDWINDOW;
  }
  return WS_CAPTION | WS_SYSMENU;
}

DWORD ExStyleOf(const FormArgs& args, bool appWindow) {
  DWORD ex = 0;
  if (args.border == BorderStyle::Dialog) ex |= WS_EX_DLGMODALFRAME;
  if (args.toolWindow) ex |= WS_EX_TOOLWINDOW;
  if (args.topMost) ex |= WS_EX_TOPMOST;
  if (args.layered) ex |= WS_EX_LAYERED;
  if (appWindow) ex |= WS_EX_APPWINDOW;
  return ex;
}

struct ModalState {
  HWND modal;
  std::vector<HWND> disabled;
};

BOOL CALLBACK DisableOthers(HWND hwnd, LPARAM param) {
  auto* state = reinterpret_cast<ModalState*>(param);
  // Windows already disabled are not recorded: with a second modal form over a first, ending the
  // second enables the first but leaves the main window, disabled by the first, as it was.
  if (hwnd != state->modal && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) {
    EnableWindow(hwnd, FALSE);
    state->disabled.push_back(hwnd);
  }
  return TRUE;
}

bool WaitAndDispatch() {
  if (Application* app = Application::Current()) return app->HandleMessage();
  MSG msg;
  // 0 is WM_QUIT and -1 an error; both end the caller's loop.
  if (GetMessageW(&msg, nullptr, 0, 0) <= 0) return false;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
  return true;
}


bool AppTerminated() {
  Application* app = Application::Current();
  return app && app->Terminated();
}

}  // namespace

Form::Form(FormArgs args) : args_(std::move(args)) {}

Form::~Form() {
  if (Application* app = Application::Current()) app->RemoveForm(*this);
  // No more dispatch to this object: its derived part is gone already.
  DestroyBoundWindow(hwnd_);
}

void Form::Create() {
  if (hwnd_) return;
  Application* app = Application::Current();
  RegisterWindowClass(args_.className.c_str(), WindowProc,
                      app ? app->Icon() : SystemIcon(IDI_APPLICATION));
  bool isMain = app && app->MainForm() == this;
  HWND owner = nullptr;
  if (app) {
    // An owned window stays above its owner and is hidden when the owner is minimised. The
    // application's owner window comes first; otherwise the main form owns the others and has no
    // owner itself.
    if (app->OwnerWindow()) {
      owner = app->OwnerWindow();
    } else if (!isMain && app->MainForm() && app->MainForm()->Handle()) {
      owner = app->MainForm()->Handle();
    }
  }
  bool appWindow = isMain && app && app->MainFormOnTaskbar();

  DWORD style = StyleOf(args_);
  DWORD exStyle = ExStyleOf(args_, appWindow);
  // The window's monitor is not known until it exists, so the system's DPI is the first guess.
  dpi_ = SystemDpi();
  clientWidth_ = args_.clientWidth;
  clientHeight_ = args_.clientHeight;
  SIZE outer = OuterSize(dpi_);
  int x = args_.position == FormPosition::Explicit ? args_.left : 0;
  int y = args_.position == FormPosition::Explicit ? args_.top : 0;
  if (args_.position == FormPosition::ScreenCenter) {
    // Already in place while hidden: boxes it owns before its first showing centre on it.
    x = (GetSystemMetrics(SM_CXSCREEN) - outer.cx) / 2;
    y = (GetSystemMetrics(SM_CYSCREEN) - outer.cy) / 2;
  }
  HWND hwnd = CreateWindowExW(exStyle, tarn::Wide(args_.className).c_str(),
                              tarn::Wide(args_.caption).c_str(), style, x, y, outer.cx, outer.cy,
                              owner, nullptr, GetModuleHandleW(nullptr), this);
  if (!hwnd) throw tarn::AppError("Cannot create window " + args_.className);
  // Made on a monitor whose DPI is not the system's: sized for that one before any control.
  if (const int dpi = WindowDpi(hwnd); dpi != dpi_) {
    dpi_ = dpi;
    outer = OuterSize(dpi_);
    SetWindowPos(hwnd, nullptr, 0, 0, outer.cx, outer.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (args_.layered) SetLayeredWindowAttributes(hwnd_, 0, 255, LWA_ALPHA);
  if (app) app->AddForm(*this);

  // Only now is dpi_ settled, so controls placed through Scale get their right place at once.
  CreateControls();
  RunHandler([this] { FormCreate(); });
  if (args_.tabOrder == TabOrder::ByPlace) OrderTabsByPlace();
}

// Restacks the form's own windowed controls (Tab follows the stacking) by their place on the
// screen, each after its label; pictures and plain labels stay beneath them.
void Form::OrderTabsByPlace() {
  std::vector<Control*> order;
  for (Control* control : controls_) {
    HWND window = control->Handle();
    if (!window || control->Graphic() || GetParent(window) != hwnd_) continue;
    RECT mine{};
    GetWindowRect(window, &mine);
    size_t at = order.size();
    // Insertion by top, then left; of two at the same place the one created first stays first.
    // Tops must match to the pixel to count as one row: a control at top 41 comes after one at top
    // 40, whatever their left edges.
    while (at > 0) {
      RECT before{};
      GetWindowRect(order[at - 1]->Handle(), &before);
      if (before.top < mine.top || (before.top == mine.top && before.left <= mine.left)) break;
      --at;
    }
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), control);
  }
  HWND after = HWND_TOP;
  for (Control* control : order) {
    for (Control* window : {control->LabelOf(), control}) {
      // A label is in the order twice, at its own place and before its control.
      if (!window || !window->Handle() || window->Handle() == after) continue;
      SetWindowPos(window->Handle(), after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      after = window->Handle();
    }
  }
}

void Form::PlaceForFirstShow() {
  if (args_.position == FormPosition::Explicit) return;
  int w = Width(), h = Height();
  int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
  int y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  if (args_.position == FormPosition::CenterOver) {
    HWND over = args_.centerOver;
    if (!over) {
      Application* app = Application::Current();
      if (app && app->MainForm() && app->MainForm() != this) over = app->MainForm()->Handle();
    }
    RECT r{};
    if (over && GetWindowRect(over, &r)) {
      // Over a window from 100 to 900, a form 300 wide starts at 100 + (800 - 300) / 2 = 350.
      // Without such a window the screen's centre, computed above, stands.
      x = r.left + ((r.right - r.left) - w) / 2;
      y = r.top + ((r.bottom - r.top) - h) / 2;
    }
  }
  SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The form is centred once; later showings keep the place it has by then.
  args_.position = FormPosition::Explicit;
}

void Form::Show() {
  if (!hwnd_) return;
  if (!Visible()) {
    if (!shownBefore_) PlaceForFirstShow();
    shownBefore_ = true;
    RunHandler([this] { FormShow(); });
    if (!hwnd_) return;
    ShowWindow(hwnd_, SW_SHOW);
    // The focus is always drawn, not only once a key has been pressed.
    SendMessageW(hwnd_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    if (Application* app = Application::Current()) app->UpdateTaskbarEntry();
  }
  BringToFront();
}

void Form::Hide() {
  if (!hwnd_) return;
  ShowWindow(hwnd_, SW_HIDE);
  if (Application* app = Application::Current()) app->UpdateTaskbarEntry();
}

bool Form::Visible() const {
  return hwnd_ && (GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_VISIBLE) != 0;
}

void Form::BringToFront() {
  if (!hwnd_) return;
  if (IsIconic(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
  SetForegroundWindow(hwnd_);
  BringWindowToTop(hwnd_);
}

void Form::Close() {
  if (!hwnd_) return;
  bool canClose = true;
  bool asked = false;
  RunHandler([&] {
    FormCloseQuery(canClose);
    asked = true;
  });
  // asked is set only when FormCloseQuery has run to its end, so a query cut short leaves the form
  // open. The query may also have destroyed the window.
  if (!asked || !canClose || !hwnd_) return;
  Application* app = Application::Current();
  if (modal_) {
    // Setting the result is enough: the loop in ShowModal sees it and the form is hidden there. A
    // result set earlier, such as mrOk, is kept.
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
  } else if (app && app->MainForm() == this) {
    app->Terminate();
  } else {
    Hide();
  }
}

int Form::ShowModal() {
  if (!hwnd_ || modal_) return mrCancel;
  ModalState state{hwnd_, {}};
  EnumThreadWindows(GetCurrentThreadId(), DisableOthers, reinterpret_cast<LPARAM>(&state));
  HWND activeBefore = GetActiveWindow();
  modal_ = true;
  // Cleared before Show, so a result that FormShow sets ends the loop before it waits for a
  // message.
  modalResult_ = mrNone;
  Show();
  while (hwnd_ && modalResult_ == mrNone && !AppTerminated()) {
    if (!WaitAndDispatch()) break;
  }
  // The loop can also end without a result, through WM_QUIT, the program's end or the loss of the
  // window; that counts as cancelled.
  if (modalResult_ == mrNone) modalResult_ = mrCancel;
  // Enable before hiding, so that activation passes back to the program's windows.
  for (HWND hwnd : state.disabled) {
    if (IsWindow(hwnd)) EnableWindow(hwnd, TRUE);
  }
  Hide();
  modal_ = false;
  if (activeBefore && IsWindow(activeBefore) && IsWindowVisible(activeBefore)) {
    SetActiveWindow(activeBefore);
  }
  return modalResult_;
}

void Form::SetPosition(int left, int top) {
  // Also keeps the first showing from centring the form and losing this place.
  args_.position = FormPosition::Explicit;
  args_.left = left;
  args_.top = top;
  if (hwnd_) SetWindowPos(hwnd_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int Form::Left() const {
  RECT r{};
  if (hwnd_) GetWindowRect(hwnd_, &r);
  return r.left;
}

int Form::Top() const {
  RECT r{};
  if (hwnd_) GetWindowRect(hwnd_, &r);
  return r.top;
}

int Form::Width() const {
  RECT r{};
  if (hwnd_) GetWindowRect(hwnd_, &r);
  return r.right - r.left;
}

int Form::Height() const {
  RECT r{};
  if (hwnd_) GetWindowRect(hwnd_, &r);
  return r.bottom - r.top;
}

int Form::Scale(int designPixels) const { return ui::Scale(designPixels, dpi_); }

SIZE Form::OuterSize(int dpi) const {
  // A client area of 200 x 100 layout pixels is 300 x 150 at 144 dpi; the frame is added outside
  // it, at its own sizes for that DPI.
  RECT r{0, 0, ui::Scale(clientWidth_, dpi), ui::Scale(clientHeight_, dpi)};
  const bool appWindow = hwnd_ && (GetWindowLongPtrW(hwnd_, GWL_EXSTYLE) & WS_EX_APPWINDOW);
  AdjustWindowRectForDpi(r, StyleOf(args_), ExStyleOf(args_, appWindow), dpi);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

void Form::SetClientSize(int width, int height) {
  clientWidth_ = width;
  clientHeight_ = height;
  if (!hwnd_) return;
  const SIZE outer = OuterSize(dpi_);
  SetWindowPos(hwnd_, nullptr, 0, 0, outer.cx, outer.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::ChangeDpi(int dpi, const RECT* suggested) {
  if (dpi <= 0 || !hwnd_) return;
  dpi_ = dpi;
  // A size the user chose stays, in layout pixels.
  if (args_.border != BorderStyle::Sizeable) {
    // Other forms return to the size they were designed with; one fitted by SetClientSize can be
    // fitted again in FormDpiChanged.
    clientWidth_ = args_.clientWidth;
    clientHeight_ = args_.clientHeight;
  }
  // The place Windows suggests, at the size the form asked for (WM_GETDPISCALEDSIZE).
  RECT now{};
  GetWindowRect(hwnd_, &now);
  const SIZE outer = OuterSize(dpi_);
  SetWindowPos(hwnd_, nullptr, suggested ? suggested->left : now.left,
               suggested ? suggested->top : now.top, outer.cx, outer.cy,
               SWP_NOZORDER | SWP_NOACTIVATE);
  // The fonts of the old DPI go once every control holds its new one.
  std::vector<std::unique_ptr<HeldFont>> oldFonts = std::move(fonts_);
  // fonts_ must be empty before the controls ask again: GetFont compares the layout height, not
  // the DPI, and would hand out a font of the old size. oldFonts keeps the old ones alive until
  // this method ends.
  fonts_.clear();
  for (Control* control : controls_) control->ApplyDpi();
  RunHandler([this] { FormDpiChanged(); });
  InvalidateRect(hwnd_, nullptr, TRUE);
}

void Form::SetTopMost(bool topMost) {
  args_.topMost = topMost;
  if (hwnd_) {
    SetWindowPos(hwnd_, topMost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

void Form::SetAlpha(BYTE alpha) {
  if (hwnd_ && args_.layered) SetLayeredWindowAttributes(hwnd_, 0, alpha, LWA_ALPHA);
}

void Form::SetDefaultButton(Button* button) {
  if (defaultButton_ && defaultButton_ != button) defaultButton_->SetDefault(false);
  defaultButton_ = button;
  if (button) button->SetDefault(true);
}

void Form::SetCancelButton(Button* button) { cancelButton_ = button; }

COLORREF Form::BackgroundColor() const {
  return HighContrast() ? GetSysColor(COLOR_BTNFACE) : args_.background.Rgb();
}

HBRUSH Form::BackgroundBrush() { return BrushFor(BackgroundColor()); }

HBRUSH Form::BrushFor(COLORREF color) {
  // One brush for each colour, kept for later requests; callers must not delete it.
  for (auto& held : brushes_) {
    if (held.first == color) return held.second.Get();
  }
  brushes_.emplace_back(color, Brush(CreateSolidBrush(color)));
  return brushes_.back().second.Get();
}

HFONT Form::GetFont(const std::string& face, int pixelHeight, bool bold) {
  for (auto& held : fonts_) {
    if (held->face == face && held->height == pixelHeight && held->bold == bold) {
      return held->font.Get();
    }
  }
  auto held = std::make_unique<HeldFont>(HeldFont{face, pixelHeight, bold, Font()});
  // A negative height asks for the character height without the internal leading: 11 layout pixels
  // at 144 dpi give -16.
  held->font.Reset(CreateFontW(-FontHeight(pixelHeight, dpi_), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL,
                               FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                               tarn::Wide(face).c_str()));
  HFONT font = held->font.Get();
  if (!font) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  fonts_.push_back(std::move(held));
  return font;
}

// Ids count up from 100 and are not reused, which keeps them above IDOK (1) and IDCANCEL (2).
int Form::AddControl(Control& control) {
  controls_.push_back(&control);
  return nextControlId_++;
}

void Form::RemoveControl(Control& control) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), &control), controls_.end());
  // Pointers to the control go with it; otherwise a later SetDefaultButton would call into a
  // destroyed button.
  if (defaultButton_ == &control) defaultButton_ = nullptr;
  if (cancelButton_ == &control) cancelButton_ = nullptr;
}

Control* Form::ControlOf(HWND hwnd) const {
  // A control without a window has a null handle too, so a null hwnd would match it in the loop.
  if (!hwnd) return nullptr;
  for (Control* control : controls_) {
    if (control->Handle() == hwnd) return control;
  }
  return nullptr;
}

}  // namespace ui
