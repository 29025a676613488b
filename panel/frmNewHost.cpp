#include "panel/frmNewHost.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <initializer_list>

#include "core/error.h"
#include "core/fileio.h"
#include "core/vhost.h"
#include "core/wide_win32.h"
#include "panel/frmMain.h"
#include "ui/application.h"
#include "ui/dpi.h"
#include "ui/gdi.h"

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
  args.tabOrder = ui::TabOrder::ByPlace;  // the name, the boxes, then the buttons
  return args;
}

// Height of the control's text wrapped at width, in its own font; in pixels of the screen.
int WrappedTextHeight(const ui::Control& control, int width) {
  ui::WindowDC dc(control.Handle());
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(control.Handle(), WM_GETFONT, 0, 0));
  ui::Selection select(dc.Get(),
                       font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  const std::wstring text = tarn::Wide(control.Caption());
  RECT rect{0, 0, width, 0};
  DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &rect,
            DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
  return rect.bottom;
}

// The check box's mark and the gap behind it.
constexpr int kCheckMarkWidth = 17;

}  // namespace

TfNewHost::TfNewHost() : ui::Form(NewHostArgs()) { fNewHost = this; }

TfNewHost::~TfNewHost() {
  if (fNewHost == this) fNewHost = nullptr;
}

void TfNewHost::CreateControls() {
  editName.Create(*this, ui::ControlArgs(8, 99, 289, 21, "").TabStop());
  bbCreate.Create(*this, ui::ControlArgs(8, 166, 75, 25, "Создать").TabStop());
  bbCancel.Create(*this, ui::ControlArgs(222, 166, 75, 25, "Отмена").TabStop());
  chkOpenAfterCreate.Create(
      *this, ui::ControlArgs(8, 126, 97, 34, "Открыть папку после создания").TabStop(),
      ui::TextWrap::Words);
  chkRestartApache.Create(
      *this,
      ui::ControlArgs(119, 126, 181, 34, "Перезапустить Apache после завершения работы мастера")
          .TabStop(),
      ui::TextWrap::Words);
  lblInfo.Create(
      *this,
      ui::ControlArgs(8, 8, 289, 65,
                      "Данный мастер поможет вам быстро создать виртуальный хост. Вам необходимо "
                      "лишь написать имя хоста. После создания перезапустите Apache и система сама "
                      "автоматически настроит конфигурацию сервера для работы с указанным хостом."),
      ui::Label::Options{}.WordWrap());
  lblVhostName.Create(*this,
                      ui::ControlArgs(8, 80, 215, 13, "Название хоста (например, mywebsite.ru):"));

  editName.SetLabel(lblVhostName);
  bbCreate.OnClick = [this] { bbCreateClick(); };
  bbCancel.OnClick = [this] { bbCancelClick(); };
  SetDefaultButton(&bbCreate);
  SetCancelButton(&bbCancel);
}

void TfNewHost::FormCreate() { FitWrappedTexts(); }

void TfNewHost::FormDpiChanged() { FitWrappedTexts(); }

int TfNewHost::NeededHeight(const ui::Control& control, int textWidth) const {
  // Measured on the screen, rounded up into layout pixels.
  const int pixels = WrappedTextHeight(control, Scale(textWidth));
  return (pixels * ui::kDesignDpi + Dpi() - 1) / Dpi();
}

// The layout holds its texts in Tahoma as Windows has it. A substitute that sets Cyrillic wider
// (Wine's) would cut the wrapped ones: they get the height they need, and what lies below moves
// down, the window growing with it. With the real font nothing moves.
void TfNewHost::FitWrappedTexts() {
  const int infoShift = std::max(0, NeededHeight(lblInfo, lblInfo.Width()) - lblInfo.Height());
  int buttonShift = infoShift;
  for (ui::CheckBox* box : {&chkOpenAfterCreate, &chkRestartApache}) {
    const int needed = NeededHeight(*box, box->Width() - kCheckMarkWidth);
    const int room = bbCreate.Top() - box->Top() - 1;  // up to the buttons, as designed
    const int height = std::max(box->Height(), needed);
    box->SetBounds(box->Left(), box->Top() + infoShift, box->Width(), height);
    buttonShift = std::max(buttonShift, infoShift + height - room);
  }
  // The label before the edit is as wide as its text, which the layout's width holds in Tahoma.
  {
    ui::WindowDC dc(lblVhostName.Handle());
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(lblVhostName.Handle(), WM_GETFONT, 0, 0));
    ui::Selection select(dc.Get(), font ? static_cast<HGDIOBJ>(font)
                                        : GetStockObject(DEFAULT_GUI_FONT));
    const std::wstring text = tarn::Wide(lblVhostName.Caption());
    SIZE extent{};
    GetTextExtentPoint32W(dc.Get(), text.c_str(), static_cast<int>(text.size()), &extent);
    const int width = (extent.cx * ui::kDesignDpi + Dpi() - 1) / Dpi();
    if (width > lblVhostName.Width())
      lblVhostName.SetBounds(lblVhostName.Left(), lblVhostName.Top(), width,
                             lblVhostName.Height());
  }
  if (infoShift == 0 && buttonShift == 0) return;
  lblInfo.SetBounds(lblInfo.Left(), lblInfo.Top(), lblInfo.Width(),
                    lblInfo.Height() + infoShift);
  for (ui::Control* below : std::initializer_list<ui::Control*>{&lblVhostName, &editName})
    below->SetBounds(below->Left(), below->Top() + infoShift, below->Width(), below->Height());
  for (ui::Button* button : {&bbCreate, &bbCancel})
    button->SetBounds(button->Left(), button->Top() + buttonShift, button->Width(),
                      button->Height());
  SetClientSize(ClientWidth(), ClientHeight() + buttonShift);
}

void TfNewHost::bbCreateClick() {
  const std::string name = editName.Text();
  // A name that would put the folders outside vhosts is refused before anything is made.
  if (!tarn::IsAcceptableHostName(name)) throw tarn::AppError(tarn::FolderErrorText(3));

  const auto folders = tarn::HostFolders(fMain->AppDir(), name);
  ui::Application& app = *ui::Application::Current();
  if (tarn::DirectoryExists(folders[0])) {
    app.MessageDlg("Виртуальный хост " + name + " уже существует!");
  } else {
    // A failure ends the action here: the edit keeps the name and the wizard stays open.
    for (const std::string& folder : folders)
      if (!CreateDirectoryW(tarn::Wide(folder).c_str(), nullptr))
        throw tarn::AppError(tarn::FolderErrorText(GetLastError()));
    app.MessageDlg("Виртуальный хост " + name + " создан!");
    if (chkOpenAfterCreate.Checked())
      ShellExecuteW(Handle(), L"open", tarn::Wide(folders[1]).c_str(), L"", L"", SW_SHOWNORMAL);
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
