// The panel's entry: the five windows in their order, the message loop, then the last poll and
// the main window's shutdown while every window still exists.
#include <windows.h>

#include <exception>
#include <memory>

#include "core/fileio.h"
#include "core/platform_win32.h"
#include "core/wide_win32.h"
#include "panel/frmAbout.h"
#include "panel/frmConfig.h"
#include "panel/frmLogs.h"
#include "panel/frmMain.h"
#include "panel/frmNewHost.h"
#include "panel/frmToolbar.h"
#include "panel/single_instance.h"
#include "ui/application.h"

namespace {

int RunPanel() {
  // A second start from the same bundle (a double click, the autostart entry) only brings the
  // running panel forward: two panels would poll, start and stop the same servers.
  // Named by the folder's final path: started once through C:\b\ and once through a drive
  // substituted for it, it is the same bundle.
  tarn::Win32Platform platform;
  panel::SingleInstance instance(panel::BundleFolder(platform, tarn::ExecutablePath()));
  if (!instance.First()) {
    // Never an end without a word: where the running panel cannot be reached (it runs as
    // administrator and this start does not, or the other way round), the user is told.
    const panel::Activation activation = instance.ActivateFirst(TfMain::kClassName);
    if (activation != panel::Activation::Activated) panel::ShowAlreadyRunning(activation);
    return 0;
  }

  ui::Application app(ui::TaskbarEntry::OwnerWindow);
  app.SetTitle("Tarnwick");

  auto main = std::make_unique<TfMain>();
  fMain = main.get();
  app.CreateForm(*main);
  auto about = CreateAbout();
  auto config = CreateConfig();
  auto newHost = CreateNewHost();
  auto logs = CreateLogs();
  auto toolbar = CreateToolbar();
  fMain->StartupFinished();
  instance.Announce(fMain->Handle());

  app.Run();

  fMain->Shutdown();
  toolbar.reset();
  logs.reset();
  newHost.reset();
  config.reset();
  about.reset();
  main.reset();
  return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  ui::QuietSystemErrorBoxes();
  try {
    return RunPanel();
  } catch (const std::exception& error) {
    // The windows could not be made (a window class the system refused): nothing runs.
    ui::ShowException(error);
    return 1;
  }
}
