// The virtual host wizard: creates vhosts\<name> with www and www\cgi-bin in it, optionally
// opens the new document root and restarts a running Apache, whose init hook then configures
// the host.
#pragma once
#include <memory>

#include "ui/controls.h"
#include "ui/form.h"

class TfNewHost : public ui::Form {
 public:
  static constexpr const char* kClassName = "TTarnpanelNewHost";

  TfNewHost();
  ~TfNewHost() override;

 protected:
  void CreateControls() override;
  void FormCreate() override;
  void FormDpiChanged() override;

 private:
  void FitWrappedTexts();
  // Height in layout pixels of the control's text wrapped at textWidth layout pixels.
  int NeededHeight(const ui::Control& control, int textWidth) const;

  void bbCreateClick();
  void bbCancelClick();

  ui::Edit editName;
  ui::Button bbCreate, bbCancel;
  ui::CheckBox chkOpenAfterCreate, chkRestartApache;
  ui::Label lblInfo, lblVhostName;
};

extern TfNewHost* fNewHost;

// Called by the entry once at start-up; the instance is fNewHost until it is destroyed.
std::unique_ptr<TfNewHost> CreateNewHost();
