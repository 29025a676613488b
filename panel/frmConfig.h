// The settings dialog: the panel's seven on/off options, loaded from config.ini at every
// showing and written back, all seven, on "ОК"; and whether Windows starts the panel at logon,
// kept in the user's Run key rather than in config.ini.
#pragma once
#include <memory>

#include "ui/controls.h"
#include "ui/form.h"

class TfConfig : public ui::Form {
 public:
  static constexpr const char* kClassName = "TTarnpanelConfig";

  TfConfig();
  ~TfConfig() override;

 protected:
  void CreateControls() override;
  void FormShow() override;

 private:
  void bbOKClick();
  void bbCancelClick();

  ui::Button bbOK, bbCancel;
  ui::GroupBox grpMain;
  ui::CheckBox chkHidden, chkCloseQuery, chkAutostart, chkAutostop, chkShowBalloon,
      chkInitHosts, cbHideWashPanel, chkStartWithWindows;
};

extern TfConfig* fConfig;

// Called by the entry once at start-up; the instance is fConfig until it is destroyed.
std::unique_ptr<TfConfig> CreateConfig();
