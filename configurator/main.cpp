// ravelto's entry: the window carries its own taskbar button; "-a" as the first argument applies
// unattended during the window's creation, and ends with a non-zero code when it did not
// complete (TfMain::ExitCode).
#include <windows.h>

#include "configurator/frmMain.h"
#include "ui/application.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  ui::QuietSystemErrorBoxes();
  ui::Application application(ui::TaskbarEntry::MainForm);
  application.SetTitle("Ravelto");
  TfMain main;
  application.CreateForm(main);
  application.Run();
  return main.ExitCode();
}
