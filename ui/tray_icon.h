// The notification-area icon: tooltip, balloon, a popup menu on the right button, a single
// left click (told from a double click), and hiding the main window instead of minimising it.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <string>
#include <string_view>

#include "ui/message_window.h"
#include "ui/timer.h"

namespace ui {

class PopupMenu;

// text cut to at most units UTF-16 units, as the shell's fixed fields hold it; a surrogate pair
// that would be split there goes whole.
std::wstring CutUtf16(std::wstring_view text, size_t units);

class TrayIcon {
 public:
  // The icon's messages arrive at a hidden top-level window of class kWindowClass as
  // callbackMessage with the mouse message in lParam.
  static constexpr const char* kWindowClass = "TarnTrayIconWindow";
  // In UTF-16 units, as the shell counts.
  static constexpr size_t kMaxHint = 127;

  TrayIcon(UINT callbackMessage, HICON icon);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  void SetIconVisible(bool visible);

  const std::string& Hint() const { return hint_; }
  // Cut to kMaxHint (CutUtf16); the icon is updated only when the text changes.
  void SetHint(const std::string& hint);

  // flags: NIIF_INFO, NIIF_WARNING and the like. The shell cuts the title to 63 UTF-16 units
  // and the text to 255; so does this (CutUtf16).
  void ShowBalloon(const std::string& title, const std::string& text, DWORD flags,
                   unsigned timeoutSeconds);
  // The last balloon the shell took; an empty title: none since the icon was made.
  struct Balloon {
    std::string title;
    std::string text;
    DWORD flags = 0;
    unsigned timeoutSeconds = 0;
  };
  const Balloon& LastBalloon() const { return balloon_; }

  // Opened by the right button; not owned. Null: the right button does nothing.
  PopupMenu* Menu = nullptr;
  // Fires once the double-click time has passed after a left click without a second click.
  std::function<void()> OnClick;
  // The user clicked the balloon shown last.
  std::function<void()> OnBalloonClick;
  // Right before the menu opens, to bring its items up to date.
  std::function<void()> OnMenuOpening;

  // When the window is minimised (from the taskbar, its system menu), it is hidden instead.
  void MinimizeToTray(HWND mainWindow);

  HWND Handle() const { return window_.Handle(); }
  HICON Icon() const { return icon_; }
  // Whether TaskbarCreated, which a restarted Explorer sends, reaches the icon's window also
  // when this program runs as administrator and Explorer does not.
  bool HearsExplorerRestart() const { return taskbarCreatedAllowed_; }

 private:
  bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  void OnMouse(UINT mouseMessage);
  bool Notify(DWORD action, NOTIFYICONDATAW& data);
  NOTIFYICONDATAW BaseData(UINT flags) const;
  static LRESULT CALLBACK MainWindowHook(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR id, DWORD_PTR refData);

  UINT callbackMessage_;
  UINT taskbarCreated_;
  bool taskbarCreatedAllowed_ = false;
  HICON icon_;
  bool visible_ = false;
  bool swallowNextUp_ = false;
  std::string hint_;
  Balloon balloon_;
  HWND mainWindow_ = nullptr;
  MessageWindow window_;
  Timer clickTimer_;
};

}  // namespace ui
