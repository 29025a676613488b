// Drives the real programs from outside, as a user would, through window messages only: starts
// them, finds their windows and controls, reads texts, presses buttons, answers message boxes,
// reads the screen.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/win32_handle.h"

namespace tarn::test {

// A started program. Ending the object ends the program if it still runs: WM_CLOSE to its
// windows, a short grace period, then TerminateProcess.
class RunningProgram {
 public:
  // Throws std::runtime_error when the program cannot be started. An empty workDir keeps ours.
  // inheritable: a handle of ours made inheritable, which the program then holds at the same
  // value (with every other inheritable handle of ours); none by default.
  RunningProgram(const std::string& exe, const std::string& arguments = "",
                 const std::string& workDir = "", HANDLE inheritable = nullptr);
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  uint32_t Pid() const { return pid_; }
  HANDLE Process() const { return process_.Get(); }
  bool Running() const;
  bool WaitForExit(int timeoutMs) const;  // true once it has ended
  DWORD ExitCode() const;                 // STILL_ACTIVE while it runs
  // What the destructor does, on demand; afterwards the program has ended.
  void Stop(int graceMs = 3000);

 private:
  UniqueHandle process_;
  uint32_t pid_ = 0;
};

// Top-level windows of a process, in Z order.
std::vector<HWND> WindowsOf(uint32_t pid, bool includeHidden = false);

// The first top-level window of the process whose class and caption match exactly (nullptr:
// any), waiting up to timeoutMs for it; nullptr when none appeared.
HWND FindWindowOf(uint32_t pid, const char* className, const char* caption, int timeoutMs,
                  bool includeHidden = false);

// The first descendant with that class and caption (nullptr: any), hidden ones included.
HWND FindChild(HWND parent, const char* className, const char* caption);
HWND FindChildById(HWND parent, int controlId);
// Every descendant, hidden ones included, in the order EnumChildWindows gives them.
std::vector<HWND> ChildrenOf(HWND parent);

std::string GetText(HWND window);  // WM_GETTEXT through the wide message, as UTF-8
std::string ClassOf(HWND window);
bool IsVisible(HWND window);
bool IsEnabled(HWND window);
int GetCheck(HWND button);  // BST_CHECKED, BST_UNCHECKED, ...
RECT ClientRectOnScreen(HWND window);

// BM_CLICK, returning once the click has been handled; false when the handler has not returned
// within timeoutMs (a modal box opened: use ClickAsync for those).
bool Click(HWND button, int timeoutMs = 10000);
// BM_CLICK posted: returns at once, for clicks that open a modal box.
void ClickAsync(HWND button);
void PostClose(HWND window);
bool WaitForWindowGone(HWND window, int timeoutMs);

struct MessageBoxInfo {
  HWND hwnd = nullptr;  // nullptr: no box appeared
  std::string title;
  std::string text;
};

// A key pressed and released through the system's input, reaching whatever has the keyboard.
void PressKey(WORD key);
// A visible popup menu (class "#32768") of the process, waiting up to timeoutMs; nullptr when
// none opened.
HWND OpenMenuOf(uint32_t pid, int timeoutMs);

// A visible message box (dialog class "#32770") of that process; hwnd is nullptr on timeout.
MessageBoxInfo WaitForMessageBox(uint32_t pid, int timeoutMs);
// Presses the box's button of that id (IDOK, IDYES, IDNO, ...) and waits for the box to go;
// false when the box has no such button or did not close.
bool Answer(const MessageBoxInfo& box, int buttonId, int timeoutMs = 5000);
// True when no message box of the process shows for the whole period.
bool NoMessageBox(uint32_t pid, int forMs);

// The colour on screen at a client point of the window, after bringing its top-level window to
// the top; CLR_INVALID when the window is not visible.
COLORREF PixelColour(HWND window, int x, int y);

// The text of a shown balloon (a tooltip of the shell's tray, not of the program) that holds
// needle; empty when none shows.
std::string BalloonText(const std::string& needle);
// The same, waited for up to timeoutMs; empty when none showed by then.
std::string WaitForBalloonText(const std::string& needle, int timeoutMs);

// The whole screen as a 24-bit .bmp file.
bool SaveScreenshot(const std::string& bmpPath);

}  // namespace tarn::test
