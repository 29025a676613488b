#include "ui/tray_icon.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <utility>

#include "core/wide_win32.h"
#include "ui/application.h"
#include "ui/message_filter.h"
#include "ui/popup_menu.h"

namespace ui {

namespace {
constexpr UINT kIconId = 1;
constexpr UINT_PTR kSubclassId = 0x7A11;

// Into one of the shell's fixed text fields, cut to what it holds before its terminating null.
template <size_t Size>
void CopyText(wchar_t (&target)[Size], std::wstring_view text) {
  const std::wstring cut = CutUtf16(text, Size - 1);
  std::copy(cut.begin(), cut.end(), target);
  target[cut.size()] = L'\0';
}
}  // namespace

std::wstring CutUtf16(std::wstring_view text, size_t units) {
  if (text.size() <= units) return std::wstring(text);
  size_t n = units;
  if (n > 0 && IS_SURROGATE_PAIR(text[n - 1], text[n])) --n;
  return std::wstring(text.substr(0, n));
}

TrayIcon::TrayIcon(UINT callbackMessage, HICON icon)
    : callbackMessage_(callbackMessage),
      taskbarCreated_(RegisterWindowMessageW(L"TaskbarCreated")),
      icon_(icon),
      window_(kWindowClass, MessageWindow::Kind::HiddenTopLevel,
              [this](UINT m, WPARAM w, LPARAM l, LRESULT& r) { return HandleMessage(m, w, l, r); }),
      clickTimer_(GetDoubleClickTime()) {
  clickTimer_.OnTimer = [this] {
    clickTimer_.SetEnabled(false);
    if (OnClick) OnClick();
  };
  // Explorer runs without elevation: an elevated panel would otherwise lose its icon for good
  // at Explorer's restart.
  taskbarCreatedAllowed_ = AllowFromLowerIntegrity(window_.Handle(), taskbarCreated_);
}

TrayIcon::~TrayIcon() {
  if (mainWindow_) RemoveWindowSubclass(mainWindow_, &TrayIcon::MainWindowHook, kSubclassId);
  SetIconVisible(false);
}

NOTIFYICONDATAW TrayIcon::BaseData(UINT flags) const {
  NOTIFYICONDATAW data = {};
  // The older layout is understood by every shell that shows balloons.
  data.cbSize = NOTIFYICONDATAW_V2_SIZE;
  data.hWnd = window_.Handle();
  data.uID = kIconId;
  data.uFlags = flags;
  return data;
}

bool TrayIcon::Notify(DWORD action, NOTIFYICONDATAW& data) {
  return Shell_NotifyIconW(action, &data) != FALSE;
}

void TrayIcon::SetIconVisible(bool visible) {
  if (visible == visible_) return;
  if (visible) {
    NOTIFYICONDATAW data = BaseData(NIF_MESSAGE | NIF_ICON | NIF_TIP);
    data.uCallbackMessage = callbackMessage_;
    data.hIcon = icon_;
    CopyText(data.szTip, tarn::Wide(hint_));
    // Without a shell yet the icon comes with TaskbarCreated.
    Notify(NIM_ADD, data);
  } else {
    NOTIFYICONDATAW data = BaseData(0);
    Notify(NIM_DELETE, data);
  }
  visible_ = visible;
}

void TrayIcon::SetHint(const std::string& hint) {
  const std::wstring cut = CutUtf16(tarn::Wide(hint), kMaxHint);
  std::string text = tarn::Utf8(cut);
  if (text == hint_) return;  // the shell is told only of a change
  hint_ = std::move(text);
  if (!visible_) return;
  NOTIFYICONDATAW data = BaseData(NIF_TIP);
  CopyText(data.szTip, cut);
  Notify(NIM_MODIFY, data);
}

void TrayIcon::ShowBalloon(const std::string& title, const std::string& text, DWORD flags,
                           unsigned timeoutSeconds) {
  if (!visible_) return;
  NOTIFYICONDATAW data = BaseData(NIF_INFO);
  CopyText(data.szInfoTitle, tarn::Wide(title));
  CopyText(data.szInfo, tarn::Wide(text));
  data.dwInfoFlags = flags;
  data.uTimeout = timeoutSeconds * 1000;
  if (Notify(NIM_MODIFY, data)) balloon_ = Balloon{title, text, flags, timeoutSeconds};
}

void TrayIcon::MinimizeToTray(HWND mainWindow) {
  if (mainWindow_) RemoveWindowSubclass(mainWindow_, &TrayIcon::MainWindowHook, kSubclassId);
  mainWindow_ = mainWindow;
  if (mainWindow_)
    SetWindowSubclass(mainWindow_, &TrayIcon::MainWindowHook, kSubclassId,
                      reinterpret_cast<DWORD_PTR>(this));
}

LRESULT CALLBACK TrayIcon::MainWindowHook(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR, DWORD_PTR) {
  if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_MINIMIZE) {
    ShowWindow(hwnd, SW_HIDE);
    return 0;
  }
  if (message == WM_SIZE && wParam == SIZE_MINIMIZED) {
    // Minimised by other means (ShowWindow from outside): leave only the icon.
    ShowWindow(hwnd, SW_HIDE);
  }
  if (message == WM_NCDESTROY)
    RemoveWindowSubclass(hwnd, &TrayIcon::MainWindowHook, kSubclassId);
  return DefSubclassProc(hwnd, message, wParam, lParam);
}

bool TrayIcon::HandleMessage(UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
  // The menu opened from here has this window as its owner.
  if (PopupMenu::OwnerDraw(message, lParam, result)) return true;
  if (message == taskbarCreated_) {
    // Explorer restarted: its notification area forgot every icon.
    if (visible_) {
      visible_ = false;
      SetIconVisible(true);
    }
    result = 0;
    return true;
  }
  if (message != callbackMessage_) return false;
  OnMouse(UINT(LOWORD(lParam)));
  result = 0;
  return true;
}

void TrayIcon::OnMouse(UINT mouseMessage) {
  switch (mouseMessage) {
    case WM_LBUTTONUP:
      if (swallowNextUp_) {
        swallowNextUp_ = false;
        break;
      }
      clickTimer_.SetEnabled(true);
      break;
    case WM_LBUTTONDBLCLK:
      // A double click does nothing, and neither does its second release.
      clickTimer_.SetEnabled(false);
      swallowNextUp_ = true;
      break;
    case NIN_BALLOONUSERCLICK:
      // A handler's failure ends in the error box, never across the shell's window procedure.
      RunHandler(OnBalloonClick);
      break;
    case WM_RBUTTONUP:
      if (Menu) {
        // Should bringing the items up to date fail, the box says so and the menu opens as it is.
        RunHandler(OnMenuOpening);
        POINT at = {};
        GetCursorPos(&at);
        Menu->Popup(at.x, at.y, window_.Handle());
      }
      break;
    default:
      break;
  }
}

}  // namespace ui
