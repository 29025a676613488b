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
};

enum class FormPosition {
  Explicit,          // at left, top (screen coordinates)
  ScreenCenter,      // centred on the screen when first shown
  CenterOver,        // centred over centerOver (or the main form) when first shown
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
};

class Form {
 public:
  explicit Form(FormArgs args);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  // Creates the window and its controls (CreateControls), then runs FormCreate. Usually called
  // through Application::CreateForm. Hidden until Show().
  void Create();
  // Runs FormDestroy, then destroys the window (the destructor destroys it without the event).
  void Destroy();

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
  int ModalResult() const { return modalResult_; }

  void SetBounds(int left, int top, int width, int height);  // outer, screen coordinates
  void SetPosition(int left, int top);
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  std::string Caption() const;
  void SetCaption(const std::string& caption);
  void SetTopMost(bool topMost);
  void SetAlpha(BYTE alpha);        // for layered forms

  // Enter clicks the default button, Esc the cancel button; without them both do nothing.
  void SetDefaultButton(Button* button);
  void SetCancelButton(Button* button);

  // The background colour and the form's font.
  COLORREF BackgroundColor() const { return args_.background.Rgb(); }
  HBRUSH BackgroundBrush();
  HFONT DefaultFont();
  // A font held by the form for its lifetime; equal requests share one font.
  HFONT GetFont(const std::string& face, int pixelHeight, bool bold = false,
                bool underline = false);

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
  // A press on the form's background, or on a picture that is part of it. x, y: client pixels.
  virtual void FormMouseDown(MouseButton button, int x, int y) {
    (void)button; (void)x; (void)y;
  }
  // Sees every message first; return true with result set to stop the layer's own handling.
  virtual bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    (void)msg; (void)wParam; (void)lParam; (void)result;
    return false;
  }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT Message(UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT DefaultMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  void RegisterClassOnce();
  void PlaceForFirstShow();
  void Command(WPARAM wParam, LPARAM lParam);
  HBRUSH ControlColor(HDC dc, HWND control, UINT msg);

  struct HeldFont {
    std::string face;
    int height;
    bool bold;
    bool underline;
    Font font;
  };

  FormArgs args_;
  HWND hwnd_ = nullptr;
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
