/*
 * Starts a program and watches it from another process: windows are found by enumeration, read and
 * pressed through messages, and judged by the pixels on screen. Waits for a window to come or go
 * rest on Poll, so a test gives a limit instead of a fixed pause. WindowsOf feeds FindWindowOf,
 * which in turn serves the popup menu and message box calls. Searches pass a query struct on the
 * caller's stack through LPARAM to an enumeration callback, which fills it before the enumeration
 * returns. No window list is kept between calls, so a handle is only as fresh as the call that
 * gave it.
 */
#include "driver.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "core/wide_win32.h"
#include "support/test_env.h"
#include "ui/gdi.h"

namespace tarn::test {

namespace {

constexpr int kStepMs = 50;
// The limit holds for one message, not for one call: GetText sends two and can so take twice this.
constexpr UINT kSendTimeoutMs = 5000;
constexpr int kMessageTextId = 0xFFFF;  // the static that holds a message box's text

struct FindState {
  uint32_t pid;
  bool includeHidden;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectTopLevel(HWND hwnd, LPARAM param) {
  auto* state = reinterpret_cast<FindState*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid == state->pid && (state->includeHidden || IsWindowVisible(hwnd)))
    state->found.push_back(hwnd);
  return TRUE;
}

struct ChildQuery {
  const char* className;
  const char* caption;
  int id;  // -1: any
  HWND found;
};

// The class is compared first because reading it sends no message, while GetText may have to wait
// for the window's owner.
bool Matches(HWND hwnd, const char* className, const char* caption) {
  if (className && ClassOf(hwnd) != className) return false;
  if (caption && GetText(hwnd) != caption) return false;
  return true;
}

// Returning TRUE goes on to the next window and FALSE ends the enumeration, so the first match is
// the one kept.
BOOL CALLBACK FindChildProc(HWND hwnd, LPARAM param) {
  auto* q = reinterpret_cast<ChildQuery*>(param);
  // As -1 switches this test off, FindChildById called with -1 gives the first descendant,
  // whatever its id.
  if (q->id != -1 && GetDlgCtrlID(hwnd) != q->id) return TRUE;
  if (!Matches(hwnd, q->className, q->caption)) return TRUE;
  q->found = hwnd;
  return FALSE;
}

BOOL CALLBACK CollectChild(HWND hwnd, LPARAM param) {
  reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
  return TRUE;
}

// Tries the condition before it looks at the clock, so a limit of 0 still gives one try. With 120
// ms and a quick condition the tries come at about 0, 50, 100 and 150 ms; the last one is past the
// end and returns false if it fails.
template <typename F>
bool Poll(F condition, int timeoutMs) {
  // A negative limit counts as 0; cast to unsigned as it is, it would become a nearly endless
  // wait.
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    if (condition()) return true;
    if (GetTickCount64() >= end) return false;
    Sleep(kStepMs);
  }
}

struct TooltipQuery {
  const std::string& needle;
  std::string found;
};

// Takes no process id, since a balloon belongs to the shell. Class and visibility are tested
// before the text so that GetText does not send messages to every window on the desktop.
BOOL CALLBACK FindTooltip(HWND w, LPARAM p) {
  auto* q = reinterpret_cast<TooltipQuery*>(p);
  if (ClassOf(w) != "tooltips_class32" || !IsWindowVisible(w)) return TRUE;
  const std::string text = GetText(w);
  if (text.find(q->needle) == std::string::npos) return TRUE;
  q->found = text;
  return FALSE;
}

// Drops the result of fclose, so it serves the early ways out only; SaveScreenshot closes a
// finished file itself to learn whether the last write worked.
struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};

}  // namespace

// --- RunningProgram ------------------------------------------------------------------------------

RunningProgram::RunningProgram(const std::string& exe, const std::string& arguments,
                               const std::string& workDir, HANDLE inheritable) {
  std::string commandLine = "\"" + exe + "\"";
  if (!arguments.empty()) commandLine += " " + arguments;
  // CreateProcessW may write into its command line, so it gets this buffer of our own and not a
  // constant string.
  std::wstring buffer = Wide(commandLine);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  // Wine now and then fails a start on a loaded machine with ERROR_INTERNAL_ERROR; a second
  // try succeeds. Any other failure is the test's answer.
  DWORD error = ERROR_SUCCESS;
  // At most three tries, half a second apart. When all of them fail with ERROR_INTERNAL_ERROR,
  // error still holds it after the loop and the constructor throws.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (CreateProcessW(Wide(exe).c_str(), buffer.data(), nullptr, nullptr,
                       inheritable ? TRUE : FALSE, 0, nullptr,
                       workDir.empty() ? nullptr : Wide(workDir).c_str(), &si, &pi)) {
      error = ERROR_SUCCESS;
      break;
    }
    error = GetLastError();
    if (error != ERROR_INTERNAL_ERROR) break;
    Sleep(500);
  }
  if (error != ERROR_SUCCESS)
    throw std::runtime_error("cannot start " + commandLine + " (error " + std::to_string(error) +
                             ")");
  UniqueHandle thread(pi.hThread);
  // The process handle is kept as long as the object lives. While it is open Windows gives the id
  // to no other process, so pid_ cannot come to mean a stranger.
  process_.Reset(pi.hProcess);
  pid_ = pi.dwProcessId;
}

RunningProgram::~RunningProgram() { Stop(); }

// A wait of 0 ms only asks for the state. Anything but WAIT_TIMEOUT, a failed wait included, reads
// as not running.
bool RunningProgram::Running() const { return WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT; }

bool RunningProgram::WaitForExit(int timeoutMs) const {
  return WaitForSingleObject(process_.Get(), static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0;
}

DWORD RunningProgram::ExitCode() const {
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(process_.Get(), &code);
  return code;
}

// Hidden windows get WM_CLOSE too, as the program's main window may not be shown. A program
// without top-level windows has nothing to react to the message, so it gets no grace period.
void RunningProgram::Stop(int graceMs) {
  if (!Running()) return;
  const auto windows = WindowsOf(pid_, true);
  for (HWND w : windows) PostMessageW(w, WM_CLOSE, 0, 0);
  if (!windows.empty() && WaitForExit(graceMs)) return;
  TerminateProcess(process_.Get(), 1);
  // TerminateProcess only starts the ending; the wait lets the process be gone, and its files
  // released, before the caller goes on.
  WaitForExit(10000);
}

// --- windows -------------------------------------------------------------------------------------

std::vector<HWND> WindowsOf(uint32_t pid, bool includeHidden) {
  FindState state{pid, includeHidden, {}};
  EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&state));
  return state.found;
}

HWND FindWindowOf(uint32_t pid, const char* className, const char* caption, int timeoutMs,
                  bool includeHidden) {
  HWND found = nullptr;
  // The windows are listed anew on each try, as they may appear or change captions meanwhile.
  // Poll's result is not needed: found stays nullptr on timeout.
  Poll(
      [&] {
        for (HWND w : WindowsOf(pid, includeHidden))
          if (Matches(w, className, caption)) {
            found = w;
            return true;
          }
        return false;
      },
      timeoutMs);
  return found;
}

// parent must be a real window: for nullptr EnumChildWindows walks the top-level windows of the
// desktop instead.
HWND FindChild(HWND parent, const char* className, const char* caption) {
  ChildQuery q{className, caption, -1, nullptr};
  EnumChildWindows(parent, FindChildProc, reinterpret_cast<LPARAM>(&q));
  return q.found;
}

HWND FindChildById(HWND parent, int controlId) {
  ChildQuery q{nullptr, nullptr, controlId, nullptr};
  EnumChildWindows(parent, FindChildProc, reinterpret_cast<LPARAM>(&q));
  return q.found;
}

std::vector<HWND> ChildrenOf(HWND parent) {
  std::vector<HWND> children;
  EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&children));
  return children;
}

// Sends the messages itself because GetWindowTextW does not read the text of a control in another
// process. A window that is gone, hung or too slow gives an empty string, the same as one without
// text.
std::string GetText(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs,
                           &length))
    return {};
  // WM_GETTEXT counts the terminating null in the size it is given but not in its reply. For "OK"
  // the length is 2, the buffer 3, the reply 2, and the resize cuts the null off.
  std::wstring buffer(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, buffer.size(),
                           reinterpret_cast<LPARAM>(buffer.data()), SMTO_ABORTIFHUNG,
                           kSendTimeoutMs, &copied))
    return {};
  // The text may change between the two messages, so the reply decides the final length, held to
  // what the buffer can carry.
  buffer.resize(copied < buffer.size() ? copied : buffer.size() - 1);
  return Utf8(buffer);
}

// A window that no longer exists gives a length of 0 and so an empty name, which equals no class
// asked for.
std::string ClassOf(HWND window) {
  wchar_t name[256];
  const int n = GetClassNameW(window, name, ARRAYSIZE(name));
  return Utf8(std::wstring_view(name, n > 0 ? static_cast<size_t>(n) : 0));
}

bool IsVisible(HWND window) { return IsWindowVisible(window) != FALSE; }
bool IsEnabled(HWND window) { return IsWindowEnabled(window) != FALSE; }

int GetCheck(HWND button) {
  DWORD_PTR state = 0;
  // If the send fails, state stays 0, which reads as BST_UNCHECKED.
  SendMessageTimeoutW(button, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &state);
  return static_cast<int>(state);
}

// Right and bottom lie just outside the area, as in any RECT: a 200 by 100 client area whose
// corner is at (30, 40) on screen gives {30, 40, 230, 140}.
RECT ClientRectOnScreen(HWND window) {
  RECT r = {};
  GetClientRect(window, &r);
  POINT topLeft{r.left, r.top}, bottomRight{r.right, r.bottom};
  ClientToScreen(window, &topLeft);
  ClientToScreen(window, &bottomRight);
  return RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

bool Click(HWND button, int timeoutMs) {
  DWORD_PTR ignored = 0;
  // SMTO_NORMAL, unlike the text reads, gives a slow handler the whole limit even when the system
  // already counts its window as hung.
  return SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_NORMAL, static_cast<UINT>(timeoutMs),
                             &ignored) != 0;
}

void ClickAsync(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

void PostClose(HWND window) { PostMessageW(window, WM_CLOSE, 0, 0); }

// Only a destroyed window counts as gone. For one that merely hides when closed, wait on IsVisible
// instead.
bool WaitForWindowGone(HWND window, int timeoutMs) {
  return Poll([&] { return !IsWindow(window); }, timeoutMs);
}

// --- message boxes -------------------------------------------------------------------------------

void PressKey(WORD key) {
  INPUT input[2]{};
  input[0].type = input[1].type = INPUT_KEYBOARD;
  input[0].ki.wVk = input[1].ki.wVk = key;
  input[1].ki.dwFlags = KEYEVENTF_KEYUP;
  // Both events go in one call, so no other input can fall between press and release.
  SendInput(2, input, sizeof input[0]);
}

HWND OpenMenuOf(uint32_t pid, int timeoutMs) {
  return FindWindowOf(pid, "#32768", nullptr, timeoutMs);
}

MessageBoxInfo WaitForMessageBox(uint32_t pid, int timeoutMs) {
  MessageBoxInfo box;
  box.hwnd = FindWindowOf(pid, "#32770", nullptr, timeoutMs);
  if (box.hwnd) {
    box.title = GetText(box.hwnd);
    // A dialog without this static still counts as found; its text just stays empty.
    if (HWND text = GetDlgItem(box.hwnd, kMessageTextId)) box.text = GetText(text);
  }
  return box;
}

bool Answer(const MessageBoxInfo& box, int buttonId, int timeoutMs) {
  if (!box.hwnd) return false;
  HWND button = GetDlgItem(box.hwnd, buttonId);
  if (!button || !IsWindowVisible(button)) return false;
  // The command itself rather than a simulated mouse click: it does not depend on focus.
  PostMessageW(box.hwnd, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED),
               reinterpret_cast<LPARAM>(button));
  return WaitForWindowGone(box.hwnd, timeoutMs);
}

// Takes the whole of forMs when the answer is true, and returns false as soon as a box is seen.
bool NoMessageBox(uint32_t pid, int forMs) { return !FindWindowOf(pid, "#32770", nullptr, forMs); }

// --- the screen ----------------------------------------------------------------------------------

COLORREF PixelColour(HWND window, int x, int y) {
  if (!IsWindowVisible(window)) return CLR_INVALID;
  HWND root = GetAncestor(window, GA_ROOT);
  // The pixel is read from the screen, so a window lying above would lend its own colour.
  // SWP_NOACTIVATE leaves the focus where it was.
  SetWindowPos(root, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  RedrawWindow(root, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  // Painting happens when the owner's queue runs dry; two round trips let it get there.
  DWORD_PTR ignored = 0;
  for (int i = 0; i < 2; ++i) {
    SendMessageTimeoutW(root, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &ignored);
    Sleep(100);
  }
  POINT p{x, y};
  ClientToScreen(window, &p);
  ui::WindowDC screen(nullptr);
  return GetPixel(screen.Get(), p.x, p.y);
}

std::string BalloonText(const std::string& needle) {
  TooltipQuery q{needle, {}};
  EnumWindows(&FindTooltip, reinterpret_cast<LPARAM>(&q));
  return q.found;
}

std::string WaitForBalloonText(const std::string& needle, int timeoutMs) {
  std::string text;
  // The condition stores the text it has seen, so the balloon need not be read again after it may
  // have closed.
  WaitUntil([&] { return !(text = BalloonText(needle)).empty(); }, timeoutMs);
  return text;
}

bool SaveScreenshot(const std::string& bmpPath) {
  // The virtual screen spans all monitors; left and top are negative when one lies left of or
  // above the primary, so they serve as the origin for BitBlt.
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
  const int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  if (width <= 0 || height <= 0) return false;

  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up, as .bmp files store rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  // Rows are padded to a multiple of 4 bytes: at a width of 1366, 4098 bytes become 4100.
  const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
  info.bmiHeader.biSizeImage = stride * static_cast<DWORD>(height);

  ui::WindowDC screen(nullptr);
  if (!screen.Get()) return false;
  ui::MemoryDC memory(screen.Get());
  if (!memory) return false;
  void* bits = nullptr;
  ui::Bitmap dib(CreateDIBSection(screen.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!dib || !bits) return false;
  bool copied;
  {
    ui::Selection selected(memory.Get(), dib.Get());
    copied = BitBlt(memory.Get(), 0, 0, width, height, screen.Get(), left, top,
                    SRCCOPY | CAPTUREBLT);
    // GDI may batch its drawing; the flush completes it before fwrite reads the pixels straight
    // from bits.
    GdiFlush();
  }
  if (!copied) return false;

  BITMAPFILEHEADER header = {};
  header.bfType = 0x4D42;  // "BM"
  // The pixels follow the two headers directly, at 14 + 40 = 54 bytes, since a 24-bit picture has
  // no colour table.
  header.bfOffBits = sizeof header + sizeof info.bmiHeader;
  header.bfSize = header.bfOffBits + info.bmiHeader.biSizeImage;
  std::unique_ptr<FILE, FileCloser> file(_wfopen(Wide(bmpPath).c_str(), L"wb"));
  if (!file) return false;
  bool ok = fwrite(&header, sizeof header, 1, file.get()) == 1 &&
            fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, file.get()) == 1 &&
            fwrite(bits, info.bmiHeader.biSizeImage, 1, file.get()) == 1;
  // Closing writes out what is still buffered and can fail, so it counts towards the result. It
  // stands left of && so that it runs even after a failed write.
  ok = fclose(file.release()) == 0 && ok;
  if (!ok) DeleteFileW(Wide(bmpPath).c_str());
  return ok;
}

}  // namespace tarn::test
