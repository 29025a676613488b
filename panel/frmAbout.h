// The About box: product name and version, the author credit and two contact links.
#pragma once
#include <memory>

#include "ui/controls.h"
#include "ui/form.h"
#include "ui/gdi.h"

class TfAbout : public ui::Form {
 public:
  static constexpr const char* kClassName = "TTarnpanelAbout";

  TfAbout();
  ~TfAbout() override;

 protected:
  void CreateControls() override;
  void FormCreate() override;
  void FormDpiChanged() override;

 private:
  void MakePictures();
  void btnOkClick();
  void lblHttpClick();
  void lblMailToClick();

  ui::Bitmap headerBand_;
  ui::Icon icon_;
  ui::Image ImageBG, ImageIcon;
  ui::Label lblAppNameVer, lblCreatedBy;
  ui::Bevel bevTop;
  ui::GroupBox grpContacts;
  ui::Label lblSite, lblHttp, lblTechSupport, lblMailTo;
  ui::Button btnOK;
};

extern TfAbout* fAbout;

// Called by the entry once at start-up; the instance is fAbout until it is destroyed.
std::unique_ptr<TfAbout> CreateAbout();
