// ravelto's one window: shows the base directory in the chosen path style and every change the
// apply will make, and writes them into php.ini, my.ini, httpd.conf and the files it includes.
#pragma once
#include <string>

#include "configurator/ravelto_logic.h"
#include "ui/controls.h"
#include "ui/form.h"

class TfMain : public ui::Form {
 public:
  TfMain();
  ~TfMain() override;

  ui::Label Label1;
  ui::Label Label2;
  ui::Edit eBaseDir;
  ui::RadioGroup rgPathStyle;
  ui::Button btnApply;
  ui::Label lblQuorvel;
  // Every change the apply will make, before it is made.
  ui::Label lblChanges;
  ui::Edit mChanges;

  void rgPathStyleClick();
  void btnApplyClick();
  void lblQuorvelClick();
  void lblQuorvelMouseLeave();
  void lblQuorvelMouseMove();
  void FormCreate() override;

  // What the process ends with: 0, or in a run begun with "-a" whose last apply did not
  // complete, 1 when it was refused and 2 when it failed.
  int ExitCode() const { return exitCode_; }

  // Derived from AppDir at creation and at every style selection; never ends in a backslash.
  std::string BaseDir;
  std::string ExpandTemplate(const std::string& pathTemplate) const;
  std::string ToUnixPath(const std::string& path) const;

 protected:
  void CreateControls() override;

 private:
  tarn::PathStyle SelectedStyle() const;
  // Plans afresh and writes; a failure throws after setting the exit code of an unattended run.
  void Apply();
  // The changes the apply would make now, or why it cannot.
  void ShowChanges();
  // Appends the applied changes and copies, with the time and both roots, to ravelto.log.
  void LogRun(const tarn::ApplyPlan& plan) const;

  std::string appDir_;
  int exitCode_ = 0;
};

extern TfMain* fMain;
