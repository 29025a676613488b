// The main window's commands: its menus built from the command table, the one dispatch every
// command goes through, and the server commands.
#include "panel/command_table.h"
#include "panel/frmMain.h"
#include "ui/dpi.h"

namespace {

using tarn::ServerId;
using namespace panel;

// 32-bit pictures keep their alpha only as a DIB section. Menus are drawn at the system's DPI.
HBITMAP LoadMenuPicture(int id) {
  ui::Bitmap designed(static_cast<HBITMAP>(LoadImageW(
      GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  const int dpi = ui::SystemDpi();
  if (dpi == ui::kDesignDpi || !designed) return designed.Release();
  BITMAP info{};
  GetObjectW(designed.Get(), sizeof info, &info);
  return ui::ScaledPicture({designed.Get()}, ui::Scale(info.bmWidth, dpi),
                           ui::Scale(info.bmHeight, dpi));
}

}  // namespace

void TfMain::RunCommand(unsigned id) {
  const CommandRow* row = FindCommand(id);
  if (!row) return;
  // The one guard of every command (ServerCommandOpen): nothing before the end of start-up or
  // from the confirmed exit on, so that no click during the exit's stop starts anything; and a
  // server operation only while no other runs, so that none nests in another.
  if (!accepting_ || (row->serverOperation && control_.Busy())) return;
  (this->*row->handler)();
}

// --- menus ---

HBITMAP TfMain::MenuPicture(int resource) {
  if (resource == 0) return nullptr;
  menuPictures_.emplace_back(LoadMenuPicture(resource));
  return menuPictures_.back().Get();
}

void TfMain::BuildMenu(ui::PopupMenu& menu, Rows<MenuEntry> entries) {
  std::vector<ui::PopupMenu*> open = {&menu};
  for (const MenuEntry& entry : entries) {
    ui::PopupMenu& into = *open.back();
    switch (entry.kind) {
      case MenuEntry::kItem: {
        const CommandRow& row = *FindCommand(entry.id);
        const unsigned id = row.id;
        into.Add(id, row.caption, [this, id] { RunCommand(id); }, MenuPicture(row.picture));
        break;
      }
      case MenuEntry::kSeparator:
        into.AddSeparator();
        break;
      case MenuEntry::kSubmenu:
        open.push_back(&into.AddSubmenu(entry.caption, MenuPicture(entry.picture)));
        break;
      case MenuEntry::kEndSubmenu:
        open.pop_back();
        break;
    }
  }
}

void TfMain::BuildMenus() {
  BuildMenu(popTray, panel::TrayMenu());
  BuildMenu(popRestartMenu, panel::ServerButtonMenu(ServerId::Apache));
  BuildMenu(popRestartMySQL, panel::ServerButtonMenu(ServerId::MySql));
  BuildMenu(popRestartFtpServ, panel::ServerButtonMenu(ServerId::FtpServ));
}

ui::PopupMenu& TfMain::ServerButtonMenu(ServerId id) {
  ui::PopupMenu* menus[] = {&popRestartMenu, &popRestartMySQL, &popRestartFtpServ};
  return *menus[static_cast<int>(id)];
}

// Commands sent to the window (by other programs, a second start of the panel, the tests) run as
// their menu item would run now: a greyed item runs nothing.
void TfMain::FormCommand(WORD id) {
  const CommandRow* row = FindCommand(id);
  if (!row) return;
  if (row->enabled == Enabled::ErrorLogExists || row->enabled == Enabled::SettingsFileExists)
    UpdateFileItems();
  for (ui::PopupMenu* menu : {&popTray, &popRestartMenu, &popRestartMySQL, &popRestartFtpServ})
    if (menu->Dispatch(id)) return;
}

// --- server commands ---

void TfMain::ServerButtonClick(ServerId id, TimerAround timer) {
  if (timer == TimerAround::PauseDuring) MainTimer.SetEnabled(false);
  if (control_.IsRunning(id))
    control_.Stop(id);
  else
    control_.Start(id);
  control_.ShowState(id);
  if (timer != TimerAround::LeaveAlone) MainTimer.SetEnabled(true);
}

void TfMain::ServerStartClick(ServerId id) {
  if (!control_.IsRunning(id)) control_.Start(id);
  control_.ShowState(id);
}

void TfMain::ServerStopClick(ServerId id) {
  if (control_.IsRunning(id)) control_.Stop(id);
  control_.ShowState(id);
}

void TfMain::bbApacheClick() { ServerButtonClick(ServerId::Apache, TimerAround::EnableAfter); }
void TfMain::bbMySqlClick() { ServerButtonClick(ServerId::MySql, TimerAround::PauseDuring); }
void TfMain::bbFtpServClick() { ServerButtonClick(ServerId::FtpServ, TimerAround::LeaveAlone); }

void TfMain::mnuApacheStartClick() { ServerStartClick(ServerId::Apache); }
void TfMain::mnuApacheStopClick() { ServerStopClick(ServerId::Apache); }
void TfMain::mnuApacheRestartClick() { control_.Restart(ServerId::Apache); }
void TfMain::mnuMySqlStartClick() { ServerStartClick(ServerId::MySql); }
void TfMain::mnuMySqlStopClick() { ServerStopClick(ServerId::MySql); }
void TfMain::mnuMySqlRestartClick() { control_.Restart(ServerId::MySql); }
void TfMain::mnuFtpServStartClick() { ServerStartClick(ServerId::FtpServ); }
void TfMain::mnuFtpServStopClick() { ServerStopClick(ServerId::FtpServ); }
void TfMain::mnuFtpServRestartClick() { control_.Restart(ServerId::FtpServ); }

void TfMain::mnuStartAllClick() { control_.StartAll(); }
void TfMain::mnuStopAllClick() { control_.StopAll(); }
void TfMain::mnuRestartAllClick() { control_.RestartAll(); }
