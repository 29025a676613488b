// The main window as the status display of the server control core: each server's word, colour
// and button, the commands its menus and the toolbar offer now, and the balloon of a server that
// stopped by itself.
#include <optional>

#include "core/log_tail.h"
#include "core/status_display.h"
#include "panel/command_table.h"
#include "panel/frmMain.h"
#include "panel/frmToolbar.h"
#include "panel/status_view.h"

namespace {

using tarn::ServerId;
using namespace panel;

// The combined state's answer for a row's rule; nullopt for a rule of another kind.
std::optional<bool> CombinedEnabled(Enabled rule, const tarn::CombinedState& state) {
  switch (rule) {
    case Enabled::StartAll:
      return state.startAll;
    case Enabled::StopAll:
      return state.stopAll;
    case Enabled::RestartAll:
      return state.restartAll;
    default:
      return std::nullopt;
  }
}

}  // namespace

void TfMain::ShowServerLook(ServerId id, const tarn::ServerLook& look) {
  ui::Label* status[] = {&lblApacheStatus, &lblMySqlStatus, &lblFtpServStatus};
  ui::Button* button[] = {&bbApache, &bbMySql, &bbFtpServ};
  const int i = static_cast<int>(id);
  // A poll nested in a running start or stop leaves its word standing until it ends.
  looks_[i] = look;
  if (activities_[i] != tarn::ServerActivity::Idle) return;
  ShowLook(*status[i], *button[i], look);
}

void TfMain::ShowServerMenu(ServerId id, bool running) {
  for (const CommandRow& row : Commands()) {
    if (row.server != id) continue;
    if (row.enabled == Enabled::ServerStopped) ShowEnabled(popTray, row.id, !running);
    if (row.enabled == Enabled::ServerRunning) ShowEnabled(popTray, row.id, running);
  }
}

void TfMain::ShowCombined(const tarn::CombinedState& state, tarn::CombinedTargets targets) {
  const bool toolbar = targets == tarn::CombinedTargets::TrayAndToolbar && fToolbar;
  for (const CommandRow& row : Commands()) {
    const std::optional<bool> enabled = CombinedEnabled(row.enabled, state);
    if (!enabled) continue;
    ShowEnabled(popTray, row.id, *enabled);
    if (toolbar) fToolbar->ShowCommandEnabled(row.id, *enabled);
  }
}

void TfMain::UpdateFileItems() {
  for (const CommandRow& row : Commands()) {
    bool exists;
    if (row.enabled == Enabled::ErrorLogExists)
      exists = control_.LogToShow(*row.server).has_value();
    else if (row.enabled == Enabled::SettingsFileExists)
      exists = SettingsFilePath(row.server).has_value();
    else
      continue;
    for (ui::PopupMenu* menu : {&popTray, &popRestartMenu, &popRestartMySQL, &popRestartFtpServ})
      menu->Enable(row.id, exists);
  }
}

void TfMain::ShowServerActivity(ServerId id, tarn::ServerActivity activity) {
  ui::Label* status[] = {&lblApacheStatus, &lblMySqlStatus, &lblFtpServStatus};
  ui::Button* button[] = {&bbApache, &bbMySql, &bbFtpServ};
  const int i = static_cast<int>(id);
  activities_[i] = activity;
  const char* word = tarn::ActivityWord(activity);
  if (!word) {
    button[i]->SetEnabled(true);
    ShowServerLook(id, looks_[i]);
    return;
  }
  button[i]->SetEnabled(false);
  status[i]->SetCaption(word);
  status[i]->SetFontColor(ui::Color::System(COLOR_WINDOWTEXT));
  // Shown now: the launch and the pauses after it let no message through.
  RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void TfMain::ReportServerStopped(ServerId id, const std::string& text) {
  balloonServer_ = id;
  MainTrayIcon.ShowBalloon("Tarnwick", text, NIIF_WARNING, 10);
}
