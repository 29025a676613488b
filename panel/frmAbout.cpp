/*
 * Builds the About box and answers its clicks. The constructor hands the fixed measurements to
 * ui::Form, CreateControls places the controls and ties their clicks to the handlers, and
 * MakePictures draws the header band and loads the icon, again after each DPI change. The links go
 * to the shell; the button ends the box through its modal result.
 */
#include "panel/frmAbout.h"

#include <windows.h>
#include <shellapi.h>

#include "core/project.h"
#include "core/wide_win32.h"
#include "panel/resource_ids.h"
#include "tarn_version.h"
#include "ui/application.h"
#include "ui/dpi.h"

// Does not own the form: the pointer returned by CreateAbout does.
TfAbout* fAbout = nullptr;

namespace {

ui::FormArgs AboutArgs() {
  ui::FormArgs args;
  args.className = TfAbout::kClassName;
  args.caption = "О программе";
  args.clientWidth = 241;
  args.clientHeight = 144;
  args.border = ui::BorderStyle::Dialog;
  args.position = ui::FormPosition::ScreenCenter;
  return args;
}

// For the two labels on the white header band, which has to show through them.
ui::Label::Options Transparent() { return ui::Label::Options{}.Transparent().AutoSize(); }

ui::Label::Options Fitted() { return ui::Label::Options{}.AutoSize(); }

ui::Label::Options Link() {
  return ui::Label::Options{}
      .Colored(ui::Color::System(COLOR_HIGHLIGHT))
      .AutoSize()
      .HandCursor()
      .Link();
}

}  // namespace

TfAbout::TfAbout() : ui::Form(AboutArgs()) { fAbout = this; }

TfAbout::~TfAbout() {
  // Clears the pointer only if it still means this instance, so a newer form's entry survives.
  if (fAbout == this) fAbout = nullptr;
}

void TfAbout::CreateControls() {
  // Creation order is the Tab order: the box opens on its button, the links follow.
  btnOK.Create(*this, ui::ControlArgs(80, 112, 75, 25, "OK").TabStop());
  ImageBG.Create(*this, ui::ControlArgs(0, 1, 241, 41));
  ImageIcon.Create(*this, ui::ControlArgs(201, 4, 32, 32), ui::Image::Options{}.AutoSize());
  lblAppNameVer.Create(*this,
                       ui::ControlArgs(8, 5, 0, 0, "Tarnwick " TARN_VERSION_TEXT)
                           .Font("MS Sans Serif", 11).Bold(),
                       Transparent());
  lblCreatedBy.Create(*this, ui::ControlArgs(8, 21, 0, 0, "Команда Tarnwick"), Transparent());
  bevTop.Create(*this, ui::ControlArgs(0, 40, 241, 2));
  grpContacts.Create(*this, ui::ControlArgs(8, 48, 225, 57, "Контакты"));
  // Positions are relative to the group: (8, 16) here is (16, 64) in the form.
  lblSite.Create(*this, ui::ControlArgs(8, 16, 0, 0, "Сайт:").In(grpContacts), Fitted());
  lblHttp.Create(
      *this,
      ui::ControlArgs(40, 16, 0, 0, tarn::kProjectHost).In(grpContacts).Font("MS Sans Serif", 11),
      Link());
  lblTechSupport.Create(*this, ui::ControlArgs(8, 32, 0, 0, "E-Mail:").In(grpContacts), Fitted());
  lblMailTo.Create(
      *this,
      ui::ControlArgs(46, 32, 0, 0, tarn::kProjectMail).In(grpContacts).Font("MS Sans Serif", 11),
      Link());

  lblHttp.OnClick = [this] { lblHttpClick(); };
  lblMailTo.OnClick = [this] { lblMailToClick(); };
  btnOK.OnClick = [this] { btnOkClick(); };
  SetDefaultButton(&btnOK);
  // One button serves as both default and cancel, so either way of closing gives mrOk.
  SetCancelButton(&btnOK);
}

void TfAbout::FormCreate() { MakePictures(); }

void TfAbout::FormDpiChanged() { MakePictures(); }

// At the form's DPI.
void TfAbout::MakePictures() {
  // The header band is a white picture of the band's own size.
  const int width = Scale(241), height = Scale(41);
  {
    // A screen DC, because a bitmap compatible with a fresh memory DC would be monochrome.
    ui::WindowDC screen(nullptr);
    headerBand_.Reset(CreateCompatibleBitmap(screen.Get(), width, height));
  }
  if (headerBand_) {
    ui::MemoryDC dc(nullptr);
    // Declared after dc, so it ends first; both are gone before ImageBG gets the bitmap.
    ui::Selection select(dc.Get(), headerBand_.Get());
    RECT band{0, 0, width, height};
    FillRect(dc.Get(), &band, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ImageBG.SetBitmap(headerBand_.Get());

  // Loaded for the scaled size, 48 pixels at 150 %, instead of stretching a 32-pixel picture.
  icon_.Reset(
      ui::LoadIconAtSize(ui::Application::Current()->Instance(), IDI_TARNPANEL, Scale(32)));
  ImageIcon.SetIcon(icon_.Get());
}

void TfAbout::btnOkClick() { SetModalResult(ui::mrOk); }

void TfAbout::lblHttpClick() {
  ShellExecuteW(Handle(), L"open", tarn::Wide(tarn::kProjectSite).c_str(), L"", L"",
                SW_SHOWNORMAL);
}

void TfAbout::lblMailToClick() {
  // The subject is plain letters; one with blanks would need percent-encoding.
  const std::string target = std::string("mailto:") + tarn::kProjectMail + "?subject=Tarnwick";
  ShellExecuteW(Handle(), L"open", tarn::Wide(target).c_str(), L"", L"", SW_SHOWNORMAL);
}

// The caller owns the form; dropping the result destroys it and clears fAbout.
std::unique_ptr<TfAbout> CreateAbout() {
  auto form = std::make_unique<TfAbout>();
  ui::Application::Current()->CreateForm(*form);
  return form;
}
