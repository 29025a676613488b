#include "ui/tray_icon.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>

#include "ui/application.h"
#include "ui/popup_menu.h"

namespace ui {

namespace {
constexpr UINT kIconId = 1;
constexpr UINT_PTR kSubclassId = 0x7A11;

void CopyText(char* target, size_t size, const std::string& text) {
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(target, text.data(), n);
  target[n] = '\0';
}
}  // namespace

TrayIcon::TrayIcon(UINT callbackMessage, HICON icon)
    : callbackMessage_(callbackMessage),
      taskbarCreated_(RegisterWindowMessageA("TaskbarCreated")),
      icon_(icon),
      window_(kWindowClass, MessageWindow::Kind::HiddenTopLevel,
              [this](UINT m, WPARAM w, LPARAM l, LRESULT& r) { return HandleMessage(m, w, l, r); }),
      clickTimer_(GetDoubleClickTime()) {
  clickTimer_.OnTimer = [this] {
    clickTimer_.SetEnabled(false);
    if (OnClick) OnClick();
  };
}

TrayIcon::~TrayIcon() {
  if (mainWindow_) RemoveWindowSubclass(mainWindow_, &TrayIcon::MainWindowHook, kSubclassId);
  SetIconVisible(false);
}

NOTIFYICONDATAA TrayIcon::BaseData(UINT flags) const {
  NOTIFYICONDATAA data = {};
  // The older layout is understood by every shell that shows balloons.
  data.cbSize = NOTIFYICONDATAA_V2_SIZE;
  data.hWnd = window_.Handle();
  data.uID = kIconId;
  data.uFlags = flags;
  return data;
}

bool TrayIcon::Notify(DWORD action, NOTIFYICONDATAA& data) {
  return Shell_NotifyIconA(action, &data) != FALSE;
}

void TrayIcon::SetIconVisible(bool visible) {
  if (visible == visible_) return;
  if (visible) {
    NOTIFYICONDATAA data = BaseData(NIF_MESSAGE | NIF_ICON | NIF_TIP);
    data.uCallbackMessage = callbackMessage_;
    data.hIcon = icon_;
    CopyText(data.szTip, sizeof(data.szTip), hint_);
    // Without a shell yet the icon comes with TaskbarCreated.
    Notify(NIM_ADD, data);
  } else {
    NOTIFYICONDATAA data = BaseData(0);
    Notify(NIM_DELETE, data);
  }
  visible_ = visible;
}

void TrayIcon::SetHint(const std::string& hint) {
  const std::string cut = hint.substr(0, kMaxHint);
  if (cut == hint_) return;  // the shell is told only of a change
  hint_ = cut;
  if (!visible_) return;
  NOTIFYICONDATAA data = BaseData(NIF_TIP);
  CopyText(data.szTip, sizeof(data.szTip), hint_);
  Notify(NIM_MODIFY, data);
}

void TrayIcon::ShowBalloon(const std::string& title, const std::string& text, DWORD flags,
                           unsigned timeoutSeconds) {
  if (!visible_) return;
  NOTIFYICONDATAA data = BaseData(NIF_INFO);
  CopyText(data.szInfoTitle, sizeof(data.szInfoTitle), title);
  CopyText(data.szInfo, sizeof(data.szInfo), text);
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
      if (OnBalloonClick) OnBalloonClick();
      break;
    case WM_RBUTTONUP:
      if (Menu) {
        if (OnMenuOpening) OnMenuOpening();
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
