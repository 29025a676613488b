// A panel run for the end-to-end tests: a temporary bundle with the stand-ins as the three
// servers and php.exe, a config.ini, tarnpanel.exe copied beside it and started there.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "driver.h"
#include "support/test_env.h"

namespace tarn::test {

// Where the stand-ins go, as the panel's default [Files] values name them.
constexpr const char* kApacheExe = "apache\\bin\\httpd.exe";
constexpr const char* kMySqlExe = "mysql\\bin\\mysqld.exe";
constexpr const char* kFtpServExe = "ftpserv\\SlimFTPd.exe";
constexpr const char* kPhpExe = "php\\php.exe";

class PanelRun {
 public:
  static constexpr const char* kMainClass = "TTarnpanelMain";
  static constexpr const char* kMainCaption = "Tarnwick - Панель управления";
  static constexpr const char* kTrayClass = "TarnTrayIconWindow";
  static constexpr const char* kToolbarClass = "TTarnpanelToolbar";
  static constexpr const char* kConfigClass = "TTarnpanelConfig";
  static constexpr const char* kNewHostClass = "TTarnpanelNewHost";
  static constexpr const char* kAboutClass = "TTarnpanelAbout";

  // Places the stand-ins (php.exe ends at once, as the hook scripts do) and the panel.
  explicit PanelRun(const std::string& name = "panel");
  ~PanelRun();  // ends the panel, then every stand-in of the bundle

  TempBundle& Bundle() { return bundle_; }
  const TempBundle& Bundle() const { return bundle_; }
  void WriteConfig(const std::string& ini) { bundle_.WriteFile("config.ini", ini); }
  std::string ReadConfig() const { return bundle_.Exists("config.ini") ? bundle_.ReadFile("config.ini") : ""; }

  // Starts tarnpanel.exe; Main() is then its main window once it exists (shown or not).
  // folder: the bundle's folder as the panel is started from it (another drive's letter for
  // it, say); empty: Bundle().Dir().
  // inheritable: a handle of the test's that the panel is to hold (see RunningProgram).
  void Start(const std::string& folder = "", HANDLE inheritable = nullptr);
  RunningProgram& Program() { return *program_; }
  uint32_t Pid() const { return program_ ? program_->Pid() : 0; }
  HWND Main() const { return main_; }
  HWND Tray() const;

  // Waits until the main window shows (the end of start-up); false on timeout.
  bool WaitShown(int timeoutMs = 20000);
  // A child control by its place in the main window's client area (as the layout gives it);
  // className nullptr: any class.
  HWND ControlAt(int x, int y, const char* className) const;
  // One of the windows made at start-up, hidden or shown; nullptr when none came in time.
  HWND Window(const char* className) const;
  // Opens a modal window through its tray command and waits until it shows.
  HWND Open(unsigned command, const char* className) const;
  // A tray menu command, posted as the menu would.
  void Command(unsigned id) const;
  // The same command sent, so that it has been handled when this returns (for a command whose
  // doing nothing is what a test asserts); false when it was not handled in time. Not for
  // commands that open a modal window: they would hold it until the window closes.
  bool CommandHandled(unsigned id, int timeoutMs = 20000) const;
  // Waits until the panel has handled everything sent to it so far (the end of start-up
  // included); false when it did not answer in time. A message posted before may still wait:
  // the system hands a window what was sent to it before what was posted.
  bool WaitAnswering(int timeoutMs = 20000) const;
  // Waits until no server operation runs: the main window's three server buttons are enabled
  // again, which the panel does only as an operation ends. Commands given before that are
  // ignored, as the panel means to.
  bool WaitIdle(int timeoutMs = 20000) const;
  // A mouse message at the tray icon.
  void TrayMouse(UINT mouseMessage) const;

 private:
  TempBundle bundle_;
  std::unique_ptr<RunningProgram> program_;
  HWND main_ = nullptr;
};

}  // namespace tarn::test
