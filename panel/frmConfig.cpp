#include "panel/frmConfig.h"

#include "core/error.h"
#include "core/profile.h"
#include "core/settings.h"
#include "panel/frmMain.h"
#include "panel/start_with_windows.h"
#include "ui/application.h"

TfConfig* fConfig = nullptr;

namespace {

namespace settings = tarn::settings;

ui::FormArgs ConfigArgs() {
  ui::FormArgs args;
  args.className = TfConfig::kClassName;
  args.caption = "Настройки";
  args.clientWidth = 355;
  args.clientHeight = 259;
  args.border = ui::BorderStyle::Dialog;
  args.position = ui::FormPosition::CenterOver;  // over the main window
  args.tabOrder = ui::TabOrder::ByPlace;  // the boxes from the top, then the buttons
  return args;
}

std::string ConfigPath() { return fMain->AppDir() + settings::kFileName; }

}  // namespace

TfConfig::TfConfig() : ui::Form(ConfigArgs()) { fConfig = this; }

TfConfig::~TfConfig() {
  if (fConfig == this) fConfig = nullptr;
}

void TfConfig::CreateControls() {
  bbOK.Create(*this, ui::ControlArgs(191, 229, 75, 25, "ОК").TabStop());
  bbCancel.Create(*this, ui::ControlArgs(272, 229, 75, 25, "Отмена").TabStop());
  grpMain.Create(*this, ui::ControlArgs(8, 8, 337, 215, "Основные настройки"));
  chkHidden.Create(*this, ui::ControlArgs(11, 16, 233, 17, "Не открывать главное окно при запуске")
                              .TabStop()
                              .In(grpMain));
  chkCloseQuery.Create(
      *this,
      ui::ControlArgs(11, 60, 214, 17, "Запрос перед выходом из программы").TabStop().In(grpMain));
  chkAutostart.Create(*this, ui::ControlArgs(11, 83, 310, 17,
                                             "Стартовать все сервера при запуске панели управления")
                                 .TabStop()
                                 .In(grpMain));
  chkAutostop.Create(
      *this,
      ui::ControlArgs(11, 101, 286, 28, "Останавливать все сервера при выходе из панели управления")
          .TabStop()
          .In(grpMain),
      ui::TextWrap::Words);
  chkShowBalloon.Create(
      *this, ui::ControlArgs(11, 130, 257, 17, "Отображать состояние серверов при запуске")
                 .TabStop()
                 .In(grpMain));
  chkInitHosts.Create(
      *this,
      ui::ControlArgs(11, 150, 305, 28,
                      "Автоматически конфигурировать виртуальные хосты при старте Apache")
          .TabStop()
          .In(grpMain),
      ui::TextWrap::Words);
  cbHideWashPanel.Create(
      *this, ui::ControlArgs(11, 38, 286, 17, "Не открывать \"плавающую\" панель при запуске")
                 .TabStop()
                 .In(grpMain));
  chkStartWithWindows.Create(
      *this,
      ui::ControlArgs(11, 180, 305, 17, "Запускать при входе в Windows").TabStop().In(grpMain));

  bbOK.OnClick = [this] { bbOKClick(); };
  bbCancel.OnClick = [this] { bbCancelClick(); };
  SetDefaultButton(&bbOK);
  SetCancelButton(&bbCancel);
}

void TfConfig::FormShow() {
  const tarn::ProfileFile file(ConfigPath());
  // Each box shows its key as the part that uses it reads it: a missing Hidden key is not hidden,
  // so "ОК" on an untouched dialog changes nothing.
  chkHidden.SetChecked(settings::Read(file, settings::kMainWindowHidden));
  cbHideWashPanel.SetChecked(settings::Read(file, settings::kToolbarHidden));
  chkCloseQuery.SetChecked(settings::Read(file, settings::kCloseQuery));
  chkAutostart.SetChecked(settings::Read(file, settings::kAutoStart));
  chkAutostop.SetChecked(settings::Read(file, settings::kAutoStop));
  chkShowBalloon.SetChecked(settings::Read(file, settings::kShowBalloon));
  chkInitHosts.SetChecked(settings::Read(file, settings::kInitHosts));
  // A value left by this bundle in another folder starts another executable: not this one.
  chkStartWithWindows.SetChecked(
      panel::StartWithWindows(fMain->InstanceFolder(), panel::RunValue::NamesThisExe));
}

void TfConfig::bbOKClick() {
  {
    // A failed write throws: the keys after it stay unwritten, the hooks' flag keeps its value
    // and the dialog stays open.
    tarn::ProfileFile file(ConfigPath());
    settings::Write(file, settings::kMainWindowHidden, chkHidden.Checked());
    settings::Write(file, settings::kCloseQuery, chkCloseQuery.Checked());
    settings::Write(file, settings::kAutoStart, chkAutostart.Checked());
    settings::Write(file, settings::kAutoStop, chkAutostop.Checked());
    settings::Write(file, settings::kShowBalloon, chkShowBalloon.Checked());
    settings::Write(file, settings::kInitHosts, chkInitHosts.Checked());
    settings::Write(file, settings::kToolbarHidden, cbHideWashPanel.Checked());
    fMain->SetInitHostsEnabled(chkInitHosts.Checked());
  }
  // Refused by the system: said, and the dialog stays open as for a failed settings write.
  if (!panel::StartWithWindows(fMain->InstanceFolder(), chkStartWithWindows.Checked()
                                                    ? panel::RunValue::Write
                                                    : panel::RunValue::Remove))
    throw tarn::AppError("Не удалось изменить запуск панели при входе в Windows");
  SetModalResult(ui::mrOk);
}

void TfConfig::bbCancelClick() { SetModalResult(ui::mrCancel); }

std::unique_ptr<TfConfig> CreateConfig() {
  auto form = std::make_unique<TfConfig>();
  ui::Application::Current()->CreateForm(*form);
  return form;
}
