#include "configurator/frmMain.h"

#include <shellapi.h>

#include <functional>
#include <string_view>
#include <utility>

#include "configurator/apply_system_win32.h"
#include "core/environment.h"
#include "core/error.h"
#include "core/project.h"
#include "core/unique_resource.h"
#include "core/wide_win32.h"
#include "ui/application.h"

TfMain* fMain = nullptr;

namespace {

// The exit codes of an unattended apply that did not complete: refused with nothing written,
// or failed (a file not read, or not written and everything put back).
constexpr int kRefusedExitCode = 1;
constexpr int kFailedExitCode = 2;

// The list of changes lies below the designed controls, which end at 168.
constexpr int kListTop = 194, kListHeight = 120;
constexpr int kClientHeight = kListTop + kListHeight + 8;

using CommandLineArguments = tarn::UniqueResource<LPWSTR*, &LocalFree>;

// Only the first argument counts, compared exactly. Read from the wide command line: the narrow
// one holds only what the ANSI code page can, and could turn a character into "-".
bool UnattendedRequested() {
  int count = 0;
  const CommandLineArguments arguments(CommandLineToArgvW(GetCommandLineW(), &count));
  return arguments && count > 1 && std::wstring_view(arguments.Get()[1]) == L"-a";
}

// The apply's reports, in boxes owned by the window; the written plan goes to written first.
class BoxReport : public tarn::ApplyReport {
 public:
  BoxReport(HWND owner, std::function<void(const tarn::ApplyPlan&)> written)
      : owner_(owner), written_(std::move(written)) {}
  void Written(const tarn::ApplyPlan& plan) override { written_(plan); }
  void MissingFile(const std::string& fullPath) override {
    Show("Файл " + fullPath + " не найден.", "Ошибка", MB_ICONERROR);
  }
  void Refused(const std::string& message) override {
    refused_ = true;
    Show(message, "Ошибка", MB_ICONERROR);
  }
  void Completed() override {
    Show("Настройка конфигурационных файлов завершена.", "Информация", MB_ICONINFORMATION);
  }
  bool WasRefused() const { return refused_; }

 private:
  void Show(const std::string& text, const std::string& title, UINT icon) {
    MessageBoxW(owner_, tarn::Wide(text).c_str(), tarn::Wide(title).c_str(), MB_OK | icon);
  }

  HWND owner_;
  std::function<void(const tarn::ApplyPlan&)> written_;
  bool refused_ = false;
};

ui::FormArgs MainFormArgs() {
  ui::FormArgs args;
  args.className = "TfRaveltoMain";
  args.caption = "Автонастройка Tarnwick";
  args.clientWidth = 401;
  args.clientHeight = kClientHeight;
  args.border = ui::BorderStyle::SingleMinimize;
  args.position = ui::FormPosition::ScreenCenter;
  args.tabOrder = ui::TabOrder::ByPlace;  // as the window reads, whatever is added below
  return args;
}

}  // namespace

TfMain::TfMain() : ui::Form(MainFormArgs()), appDir_(tarn::ExecutableFolder()) {
  fMain = this;
}

TfMain::~TfMain() {
  if (fMain == this) fMain = nullptr;
}

void TfMain::CreateControls() {
  Label1.Create(*this,
                ui::ControlArgs{8, 8, 385, 57,
                                "Ravelto позволяет быстро за пару кликов настроить все компоненты "
                                "Tarnwick. Основной задачей программы является настройка путей "
                                "для возможности запуска серверов из любой директории. Ravelto "
                                "должен находится в папке Tarnwick."},
                ui::Label::Options{}.WordWrap());
  Label2.Create(*this,
                ui::ControlArgs{8, 127, 0, 13,
                                "Базовый путь (определяется относительно программы Ravelto):"},
                ui::Label::Options{}.AutoSize());
  lblQuorvel.Create(*this,
                    ui::ControlArgs{297, 52, 96, 13, tarn::kProjectHost}.Font("Tahoma", 11),
                    ui::Label::Options{}.Colored(ui::Color::System(COLOR_HIGHLIGHT)).Link());
  eBaseDir.Create(*this, ui::ControlArgs{8, 146, 290, 21}.TabStop(), ui::EditMode::ReadOnly);
  rgPathStyle.Create(*this, ui::ControlArgs{8, 64, 385, 57, " Тип отображения путей "}.TabStop(),
                     {"Пути в стиле Unix (относительно любого диска Windows)",
                      "Пути в стиле Windows (с указанием буквы диска)"},
                     0);
  btnApply.Create(*this, ui::ControlArgs{304, 146, 89, 22, "Применить"}.TabStop());
  lblChanges.Create(*this, ui::ControlArgs{8, kListTop - 18, 0, 13, "Изменения в файлах настроек:"},
                    ui::Label::Options{}.AutoSize());
  mChanges.Create(*this, ui::ControlArgs{8, kListTop, 385, kListHeight}.TabStop(),
                  ui::EditMode::ReadOnlyList);

  eBaseDir.SetLabel(Label2);
  mChanges.SetLabel(lblChanges);
  rgPathStyle.OnClick = [this] { rgPathStyleClick(); };
  btnApply.OnClick = [this] { btnApplyClick(); };
  lblQuorvel.OnClick = [this] { lblQuorvelClick(); };
  lblQuorvel.OnMouseLeave = [this] { lblQuorvelMouseLeave(); };
  lblQuorvel.OnMouseMove = [this] { lblQuorvelMouseMove(); };
}

tarn::PathStyle TfMain::SelectedStyle() const { return tarn::PathStyleOf(rgPathStyle.ItemIndex()); }

void TfMain::rgPathStyleClick() {
  BaseDir = tarn::DeriveBaseDir(appDir_, SelectedStyle());
  eBaseDir.SetText(BaseDir);
  ShowChanges();
}

void TfMain::ShowChanges() {
  try {
    const tarn::ApplyPlan plan =
        tarn::PlanConfiguration(appDir_, BaseDir, SelectedStyle(), tarn::WindowsApplySystem());
    mChanges.SetText(plan.refusal.empty() ? tarn::ChangeListText(plan) : plan.refusal);
  } catch (const tarn::AppError& error) {
    mChanges.SetText(error.what());
  }
}

void TfMain::LogRun(const tarn::ApplyPlan& plan) const {
  // The log is a record, not a condition of the apply: one that cannot be written is left.
  tarn::AppendToLog(appDir_, tarn::RunLogText(plan, tarn::LocalTimeText()));
}

std::string TfMain::ExpandTemplate(const std::string& pathTemplate) const {
  return tarn::ExpandTemplate(pathTemplate, BaseDir, SelectedStyle());
}

std::string TfMain::ToUnixPath(const std::string& path) const { return tarn::ToUnixPath(path); }

void TfMain::btnApplyClick() { Apply(); }

void TfMain::Apply() {
  // Every apply is logged, the window's too: the log tells a later run which copies are its own.
  BoxReport report(Handle(), [this](const tarn::ApplyPlan& plan) { LogRun(plan); });
  const bool unattended = UnattendedRequested();
  try {
    // Planned afresh: the files may have changed since the list was shown.
    const tarn::ApplyPlan plan =
        tarn::PlanConfiguration(appDir_, BaseDir, SelectedStyle(), tarn::WindowsApplySystem());
    if (!plan.refusal.empty()) {
      report.Refused(plan.refusal);
      if (unattended) exitCode_ = kRefusedExitCode;
      return;
    }
    tarn::WritePlan(plan, report);
  } catch (...) {
    if (unattended) exitCode_ = kFailedExitCode;
    throw;
  }
  if (unattended) exitCode_ = 0;
  ShowChanges();
}

void TfMain::lblQuorvelClick() {
  ShellExecuteW(Handle(), L"open", tarn::Wide(tarn::kProjectSite).c_str(), L"", L"",
                SW_SHOWNORMAL);
}

void TfMain::lblQuorvelMouseLeave() { lblQuorvel.SetFontColor(ui::Color::System(COLOR_HIGHLIGHT)); }

void TfMain::lblQuorvelMouseMove() { lblQuorvel.SetFontColor(ui::Color::System(COLOR_HOTLIGHT)); }

void TfMain::FormCreate() {
  rgPathStyleClick();
  if (!UnattendedRequested()) return;
  // A failing apply throws past this point: the error box shows it and the window opens, with
  // the exit code of the failure unless an apply from the window then completes. A refused one
  // has shown why and ends the run, telling its caller by the exit code.
  Apply();
  Hide();
  if (ui::Application* app = ui::Application::Current()) {
    app->SetShowMainForm(false);
    app->Terminate();
  }
}
