// The floating toolbar: a small borderless strip with rounded corners and six one-click
// commands, dragged by its background, with a one-item menu that switches it above all others.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "panel/commands.h"
#include "ui/controls.h"
#include "ui/flat_button.h"
#include "ui/form.h"
#include "ui/gdi.h"
#include "ui/popup_menu.h"
#include "ui/tooltips.h"

class TfToolbar : public ui::Form {
 public:
  static constexpr const char* kClassName = "TTarnpanelToolbar";

  // appDir: the bundle's folder, ending in a backslash, where the toolbar's settings are read.
  // runCommand: where the buttons' commands go (the main window's command table).
  TfToolbar(std::string appDir, panel::CommandRunner runCommand);
  ~TfToolbar() override;

  // Greys or enables the button that runs the command, if there is one (the status poll does
  // this for sbStartAll, sbStopAll and sbRestartAll).
  void ShowCommandEnabled(unsigned id, bool enabled);
  // The check mark of "Выше всех", saved at shutdown after the position (Left(), Top()).
  bool OnTop() const;
  // Gives the window its rounded region; again after every change of its style.
  void setRoundEdges();

 protected:
  void CreateControls() override;
  void FormCreate() override;
  void FormPaint(HDC dc) override;
  void FormPrintClient(HDC dc) override;
  void FormMouseDown(ui::MouseButton button, int x, int y) override;
  void FormMouseMove(int x, int y) override;
  void FormMouseUp(ui::MouseButton button, int x, int y) override;
  void FormCaptureLost() override;
  void FormContextMenu(POINT screen) override;
  void FormDpiChanged() override;

 private:
  // The buttons in their order, each with its handler and the command it runs.
  struct ButtonRow;
  static const ButtonRow kButtons[6];

  // The first five hand their command to the main window; sbExitClick hides the toolbar.
  void sbStartAllClick();
  void sbStopAllClick();
  void sbRestartAllClick();
  void sbHomeFolderClick();
  void sbWebAdminClick();
  void sbExitClick();
  void mnuOnTopClick();

  void PaintBackground(HDC dc);
  void KeepOnTop();
  void OpenMenu(POINT screen);
  void StopTracking();

  std::string appDir_;
  panel::CommandRunner runCommand_;
  // The background is drawn by the form itself (PaintBackground), so presses reach the form.
  ui::Bitmap glyphs_[6][3];  // at 100 %, 150 % and 200 %
  ui::FlatButton sbStartAll, sbStopAll, sbRestartAll, sbHomeFolder, sbWebAdmin, sbExit;
  ui::PopupMenu popMenu;
  // The buttons' command names, which they never draw, on hover.
  ui::ToolTips tips_;

  // Presses of the right and middle buttons: a drag once the pointer moves, else a click.
  struct Tracking {
    bool active = false;
    bool dragging = false;
    bool rightButton = false;
    POINT pressAt{};      // screen
    POINT windowAt{};     // screen, the window's top-left at the press
  } tracking_;
};

extern TfToolbar* fToolbar;

// The instance is fToolbar until it is destroyed. The entry makes it last of the five windows,
// through the CreateToolbar() of frmMain.h.
std::unique_ptr<TfToolbar> CreateToolbar(std::string appDir, panel::CommandRunner runCommand);
