// The base of every window of both programs: a top-level window with controls, events as
// virtual member functions, shown plainly or modally.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/gdi.h"

namespace ui {

class Control;
class Button;

enum class BorderStyle {
  Single,            // fixed single border, caption with system menu and close box
  SingleMinimize,    // as Single, with a minimise box
  Dialog,            // fixed dialog frame, system menu and close box
  None,              // borderless popup: the window is its client area
  Sizeable,          // a frame the user sizes, minimise and maximise boxes (FormResize)
};

enum class FormPosition {
  Explicit,          // at left, top (screen coordinates)
  ScreenCenter,      // centred on the screen when first shown
  CenterOver,        // centred over centerOver (or the main form) when first shown
};

// The order Tab walks the form's controls in.
enum class TabOrder {
  Creation,          // as the controls were created
  ByPlace,           // as they lie: row by row from the top, left to right within a row
};

enum class MouseButton { Left, Right, Middle };

// Modal results.
enum : int { mrNone = 0, mrOk = 1, mrCancel = 2 };

struct FormArgs {
  std::string className;            // window class, registered on first use
  std::string caption;
  int clientWidth = 0;
  int clientHeight = 0;
  BorderStyle border = BorderStyle::Single;
  bool toolWindow = false;          // no taskbar button
  bool topMost = false;
  bool layered = false;             // WS_EX_LAYERED; alpha is set with SetAlpha()
  Color background = Color::System(COLOR_BTNFACE);
  std::string fontFace = "Tahoma";
  int fontHeight = 11;              // character height in pixels
  FormPosition position = FormPosition::ScreenCenter;
  int left = 0;                     // screen position for FormPosition::Explicit
  int top = 0;
  HWND centerOver = nullptr;        // for FormPosition::CenterOver; nullptr: the main form
  TabOrder tabOrder = TabOrder::Creation;  // settled once FormCreate has placed everything
};

class Form {
 public:
  explicit Form(FormArgs args);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  // Creates the window and its controls (CreateControls), then runs FormCreate. Usually called
  // through Application::CreateForm. Hidden until Show(). A window class that cannot be
  // registered throws tarn::AppError.
  void Create();

  HWND Handle() const { return hwnd_; }
  const FormArgs& Args() const { return args_; }

  void Show();                      // FormShow runs on each showing
  void Hide();
  bool Visible() const;
  void BringToFront();
  // Asks FormCloseQuery. Allowed: the main form ends the program's loop, a modal form ends its
  // ShowModal with mrCancel unless a result is set, any other form is hidden.
  void Close();
  // Shows the form with the program's other windows disabled and returns when it closes or a
  // modal result is set. The form keeps its position from one showing to the next.
  int ShowModal();
  bool Modal() const { return modal_; }
  void SetModalResult(int result) { modalResult_ = result; }

  void SetPosition(int left, int top);  // outer, screen coordinates
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetTopMost(bool topMost);
  void SetAlpha(BYTE alpha);        // for layered forms

  // Enter clicks the default button, Esc the cancel button. Without a default button Enter
  // does nothing; without a cancel button Esc closes the form.
  void SetDefaultButton(Button* button);
  void SetCancelButton(Button* button);

  // The DPI of the monitor the form is on, and a length of its layout (pixels at 96 dpi) in
  // pixels of that monitor. Every control and the client area are placed through Scale.
  int Dpi() const { return dpi_; }
  int Scale(int designPixels) const;
  // The client area's size in layout pixels (as FormArgs gives it); the window follows.
  void SetClientSize(int width, int height);
  int ClientWidth() const { return clientWidth_; }
  int ClientHeight() const { return clientHeight_; }

  // The background colour and the form's font.
  // In high contrast the system's face colour, whatever the form's own.
  COLORREF BackgroundColor() const;
  HBRUSH BackgroundBrush();
  // A font held by the form for its lifetime; equal requests share one font. pixelHeight is the
  // layout's (at 96 dpi); the font is made for the form's DPI.
  HFONT GetFont(const std::string& face, int pixelHeight, bool bold);

  // Controls register on creation and unregister when destroyed; lookups by window.
  int AddControl(Control& control);  // returns the control's id
  void RemoveControl(Control& control);
  Control* ControlOf(HWND hwnd) const;
  const std::vector<Control*>& Controls() const { return controls_; }  // in creation order
  // A solid brush of that colour, held by the form.
  HBRUSH BrushFor(COLORREF color);

  // Used by the message loop: hands Tab, Enter and Esc of this form to IsDialogMessage.
  bool PreTranslate(MSG& msg);

 protected:
  virtual void CreateControls() {}
  virtual void FormCreate() {}
  virtual void FormShow() {}
  virtual void FormCloseQuery(bool& canClose) { (void)canClose; }
  virtual void FormDestroy() {}
  virtual void FormPaint(HDC dc) { (void)dc; }
  // Draws the client area into dc for a control that shows what lies behind it (flat buttons).
  virtual void FormPrintClient(HDC dc) { (void)dc; }
  // The mouse on the form's background, or on a picture that is part of it; x, y: client pixels.
  // A press and its release reach the form; a right button's release opens no context menu.
  virtual void FormMouseDown(MouseButton button, int x, int y) {
    (void)button; (void)x; (void)y;
  }
  virtual void FormMouseMove(int x, int y) { (void)x; (void)y; }
  virtual void FormMouseUp(MouseButton button, int x, int y) {
    (void)button; (void)x; (void)y;
  }
  // The mouse capture the form held has gone to another window.
  virtual void FormCaptureLost() {}
  // The menu key while the form itself has the focus (a control's goes to the control); screen:
  // the form's top-left corner.
  virtual void FormContextMenu(POINT screen) { (void)screen; }
  // A command no control sent: a menu item's, or one sent by another program. Enter and Esc
  // (IDOK, IDCANCEL) go to the default and cancel buttons instead, where the form has them.
  virtual void FormCommand(WORD id) { (void)id; }
  // Windows is logging off or shutting down; the process may end as soon as this returns. The
  // query before it is answered yes.
  virtual void FormEndSession() {}
  // The form has moved to a monitor of another DPI: the layer has resized it and put every
  // control back at its designed place for the new DPI; what a form fits to its texts is
  // fitted again here.
  virtual void FormDpiChanged() {}
  // A Sizeable form's client area has a new size (ClientWidth/ClientHeight): its controls are
  // placed for it here.
  virtual void FormResize() {}

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT Message(UINT msg, WPARAM wParam, LPARAM lParam);
  void PlaceForFirstShow();
  void OrderTabsByPlace();
  void Command(WORD id, WORD notification, HWND from);
  HBRUSH ControlColor(HDC dc, HWND control, UINT msg);
  bool DrawControl(const DRAWITEMSTRUCT* item);
  bool ContextMenu(HWND target, LPARAM at);
  void EraseBackground(HDC dc);
  void Paint();
  bool KeepFocusOnActivation(WORD state, bool minimized);
  bool SystemCommand(WPARAM command);
  // The outer size for the client area at dpi.
  SIZE OuterSize(int dpi) const;
  void ChangeDpi(int dpi, const RECT* suggested);

  struct HeldFont {
    std::string face;
    int height;
    bool bold;
    Font font;
  };

  FormArgs args_;
  HWND hwnd_ = nullptr;
  int dpi_ = 96;
  int clientWidth_ = 0;   // layout pixels
  int clientHeight_ = 0;
  bool shownBefore_ = false;
  bool modal_ = false;
  int modalResult_ = mrNone;
  HWND focusBeforeDeactivate_ = nullptr;
  Button* defaultButton_ = nullptr;
  Button* cancelButton_ = nullptr;
  std::vector<Control*> controls_;
  int nextControlId_ = 100;
  std::vector<std::unique_ptr<HeldFont>> fonts_;
  std::vector<std::pair<COLORREF, Brush>> brushes_;
};

}  // namespace ui
