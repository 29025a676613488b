#include "panel/frmNewHost.h"

#include <windows.h>
#include <shellapi.h>

#include "core/error.h"
#include "core/vhost.h"
#include "panel/frmMain.h"
#include "ui/application.h"

TfNewHost* fNewHost = nullptr;

namespace {

ui::FormArgs NewHostArgs() {
  ui::FormArgs args;
  args.className = TfNewHost::kClassName;
  args.caption = "Мастер создания виртуальных хостов";
  args.clientWidth = 306;
  args.clientHeight = 199;
  args.border = ui::BorderStyle::Dialog;
  args.position = ui::FormPosition::CenterOver;  // over the main window
  return args;
}

ui::ControlArgs At(int left, int top, int width, int height, const char* caption,
                   bool tabStop) {
  ui::ControlArgs args;
  args.left = left;
  args.top = top;
  args.width = width;
  args.height = height;
  args.caption = caption;
  args.tabStop = tabStop;
  return args;
}

bool DirectoryExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

TfNewHost::TfNewHost() : ui::Form(NewHostArgs()) { fNewHost = this; }

TfNewHost::~TfNewHost() {
  if (fNewHost == this) fNewHost = nullptr;
}

void TfNewHost::CreateControls() {
  // Creation order is the tab order.
  editName.Create(*this, At(8, 99, 289, 21, "", true));
  bbCreate.Create(*this, At(8, 166, 75, 25, "Создать", true));
  bbCancel.Create(*this, At(222, 166, 75, 25, "Отмена", true));
  chkOpenAfterCreate.Create(*this, At(8, 126, 97, 34, "Открыть папку после создания", true),
                            true);
  chkRestartApache.Create(
      *this, At(119, 126, 181, 34, "Перезапустить Apache после завершения работы мастера", true),
      true);
  ui::Label::Options wrapped;
  wrapped.wordWrap = true;
  lblInfo.Create(*this,
                 At(8, 8, 289, 65,
                    "Данный мастер поможет вам быстро создать виртуальный хост. Вам необходимо "
                    "лишь написать имя хоста. После создания перезапустите Apache и система сама "
                    "автоматически настроит конфигурацию сервера для работы с указанным хостом.",
                    false),
                 wrapped);
  lblVhostName.Create(*this, At(8, 80, 215, 13, "Название хоста (например, mywebsite.ru):", false));

  bbCreate.OnClick = [this] { bbCreateClick(); };
  bbCancel.OnClick = [this] { bbCancelClick(); };
}

void TfNewHost::bbCreateClick() {
  const std::string name = editName.Text();
  // A name that would put the folders outside vhosts is refused before anything is made.
  if (!tarn::IsAcceptableHostName(name)) throw tarn::AppError(tarn::FolderErrorText(3));

  const auto folders = tarn::HostFolders(fMain->AppDir(), name);
  ui::Application& app = *ui::Application::Current();
  if (DirectoryExists(folders[0])) {
    app.MessageDlg("Виртуальный хост " + name + " уже существует!");
  } else {
    // A failure ends the action here: the edit keeps the name and the wizard stays open.
    for (const std::string& folder : folders)
      if (!CreateDirectoryA(folder.c_str(), nullptr))
        throw tarn::AppError(tarn::FolderErrorText(GetLastError()));
    app.MessageDlg("Виртуальный хост " + name + " создан!");
    if (chkOpenAfterCreate.Checked())
      ShellExecuteA(Handle(), "open", folders[1].c_str(), "", "", SW_SHOWNORMAL);
    // Straight from stop to start: the next status poll shows the outcome.
    if (chkRestartApache.Checked() && fMain->ApacheRunning()) {
      fMain->StopApache();
      fMain->StartApache();
    }
    SetModalResult(ui::mrOk);
  }
  editName.SetText("");
}

void TfNewHost::bbCancelClick() { SetModalResult(ui::mrCancel); }

std::unique_ptr<TfNewHost> CreateNewHost() {
  auto form = std::make_unique<TfNewHost>();
  ui::Application::Current()->CreateForm(*form);
  return form;
}
