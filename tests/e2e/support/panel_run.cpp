#include "panel_run.h"

#include <stdexcept>

#include "core/platform_win32.h"
#include "core/unique_resource.h"
#include "core/wide_win32.h"
#include "panel/commands.h"
#include "panel/single_instance.h"

namespace tarn::test {

namespace {

// A panel in a bundle without a temp folder keeps its servers' console files, and its own
// events, in the user's, named by its instance. Test bundles come and go under the same names,
// so a file a past one left would be taken for this bundle's servers' last words (or its
// panel's doings): they go before and after a run.
void DeleteUserTempConsoleFiles(const std::string& panelExe) {
  Win32Platform platform;
  std::string prefix = panel::InstanceName(panel::BundleFolder(platform, panelExe));
  // Keeps what follows the last backslash. Without one, rfind gives npos, npos + 1 wraps to 0 and
  // nothing is erased.
  prefix.erase(0, prefix.rfind('\\') + 1);
  const std::optional<std::string> temp = platform.UserTempFolder();
  if (!temp) return;
  for (const char* pattern : {".*.console.log", ".tarnpanel.log"}) {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(Wide(*temp + prefix + pattern).c_str(), &found);
    // Skips the pattern before closer exists, so FindClose never gets the invalid handle.
    if (find == INVALID_HANDLE_VALUE) continue;
    const UniqueResource<HANDLE, &FindClose> closer(find);
    do {
      // cFileName is a bare name, so the folder goes in front again. A file that cannot be deleted
      // is passed over.
      DeleteFileW((Wide(*temp) + found.cFileName).c_str());
    } while (FindNextFileW(find, &found));
  }
}

}  // namespace

PanelRun::PanelRun(const std::string& name) : bundle_(name) {
  for (const char* exe : {kApacheExe, kMySqlExe, kFtpServExe, kPhpExe}) bundle_.PlaceStandin(exe);
  bundle_.SetStandinOptions(kPhpExe, {"exit=0"});
  const std::string panel = bundle_.Path("tarnpanel.exe");
  // If this throws, the destructor does not run, but bundle_ is already built and is destroyed as
  // a member.
  if (!CopyFileW(Wide(BinDir() + "tarnpanel.exe").c_str(), Wide(panel).c_str(), FALSE))
    throw std::runtime_error("cannot copy tarnpanel.exe into " + bundle_.Dir());
  DeleteUserTempConsoleFiles(panel);
}

// The panel goes first so that it cannot act on its servers while they are being ended. The log
// files go last, since a process that still has one open could keep it from being deleted.
PanelRun::~PanelRun() {
  if (program_) program_->Stop(1000);
  program_.reset();
  bundle_.KillAll();
  DeleteUserTempConsoleFiles(bundle_.Path("tarnpanel.exe"));
}

// folder must end in a backslash, as the file name is appended directly. On a second call the new
// program starts before the old one is released, so end the earlier run first. A missing main
// window does not throw: Main() is then nullptr.
void PanelRun::Start(const std::string& folder, HANDLE inheritable) {
  const std::string from = folder.empty() ? bundle_.Dir() : folder;
  program_ = std::make_unique<RunningProgram>(from + "tarnpanel.exe", "", from, inheritable);
  main_ = FindWindowOf(program_->Pid(), kMainClass, kMainCaption, 20000, true);
}

HWND PanelRun::Tray() const { return FindWindowOf(Pid(), kTrayClass, nullptr, 5000, true); }

HWND PanelRun::Window(const char* className) const {
  return FindWindowOf(Pid(), className, nullptr, 20000, true);
}

// The window exists hidden from start-up, so it is looked up before the command; success means
// that it became visible.
HWND PanelRun::Open(unsigned command, const char* className) const {
  HWND window = Window(className);
  if (!window) return nullptr;
  Command(command);
  return WaitUntil([&] { return IsVisible(window); }, 20000) ? window : nullptr;
}

// Does not look for the window again: if Start found none, this waits out the limit and returns
// false.
bool PanelRun::WaitShown(int timeoutMs) {
  return WaitUntil([&] { return main_ && IsWindowVisible(main_); }, timeoutMs);
}

namespace {
struct AtQuery {
  HWND main;
  POINT at;
  const char* className;
  HWND found;
};

// Compares top-left corners for equality; a point inside a control does not find it. With the main
// window's client area at (300, 200) on screen, a control at (443, 208) is the one at (143, 8).
BOOL CALLBACK FindAt(HWND hwnd, LPARAM param) {
  auto* q = reinterpret_cast<AtQuery*>(param);
  RECT r = {};
  GetWindowRect(hwnd, &r);
  POINT topLeft = {r.left, r.top};
  ScreenToClient(q->main, &topLeft);
  if (topLeft.x == q->at.x && topLeft.y == q->at.y &&
      (!q->className || ClassOf(hwnd) == q->className)) {
    q->found = hwnd;
    return FALSE;
  }
  return TRUE;
}
}  // namespace

HWND PanelRun::ControlAt(int x, int y, const char* className) const {
  AtQuery q{main_, {x, y}, className, nullptr};
  EnumChildWindows(main_, &FindAt, reinterpret_cast<LPARAM>(&q));
  return q.found;
}

void PanelRun::Command(unsigned id) const { PostMessageW(main_, WM_COMMAND, id, 0); }

bool PanelRun::CommandHandled(unsigned id, int timeoutMs) const {
  DWORD_PTR ignored = 0;
  return SendMessageTimeoutW(main_, WM_COMMAND, id, 0, SMTO_BLOCK, static_cast<UINT>(timeoutMs),
                             &ignored) != 0;
}

bool PanelRun::WaitAnswering(int timeoutMs) const {
  DWORD_PTR ignored = 0;
  return SendMessageTimeoutW(main_, WM_NULL, 0, 0, SMTO_BLOCK, static_cast<UINT>(timeoutMs),
                             &ignored) != 0;
}

// A missing button counts as busy. A command just posted may not have been taken up yet, with the
// buttons still enabled from before, so wait for its effect first.
bool PanelRun::WaitIdle(int timeoutMs) const {
  // The server buttons' places in the main window's layout.
  const POINT buttons[] = {{143, 8}, {143, 51}, {143, 93}};
  return WaitUntil(
      [&] {
        for (const POINT& at : buttons) {
          HWND button = ControlAt(at.x, at.y, "Button");
          if (!button || !IsWindowEnabled(button)) return false;
        }
        return true;
      },
      timeoutMs);
}

void PanelRun::TrayMouse(UINT mouseMessage) const {
  PostMessageW(Tray(), panel::kTrayCallbackMessage, 1, mouseMessage);
}

}  // namespace tarn::test
