// The base of the window layer's controls: real Win32 controls (STATIC, BUTTON, EDIT) whose
// window text is the caption. Each is a member of its form and is created from a ControlArgs in
// the form's CreateControls, so that a layout reads like a table:
//   btnApply.Create(*this, ui::ControlArgs{304, 146, 89, 22, "Применить"}.TabStop());
#pragma once
#include <windows.h>

#include <string>
#include <utility>

#include "ui/gdi.h"

namespace ui {

class Form;
class Control;

struct ControlArgs {
  ControlArgs() = default;
  ControlArgs(int x, int y, int w = 0, int h = 0, std::string text = std::string())
      : left(x), top(y), width(w), height(h), caption(std::move(text)) {}

  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::string caption;

  // Container whose client area the coordinates are relative to: a Panel hosts the control; a
  // GroupBox only offsets it (the control stays a child of the form). nullptr: the form.
  Control* parent = nullptr;
  bool tabStop = false;
  // Font: empty face means the form's font; height in pixels (0: the form's height).
  std::string fontFace;
  int fontHeight = 0;
  bool bold = false;

  ControlArgs& In(Control& container) { parent = &container; return *this; }
  ControlArgs& TabStop() { tabStop = true; return *this; }
  ControlArgs& Font(const std::string& face, int pixelHeight) {
    fontFace = face; fontHeight = pixelHeight;
    return *this;
  }
  ControlArgs& Bold() { bold = true; return *this; }
};

// Whether the pointer is over a window, for controls that react to it (link labels, flat
// buttons): each WM_MOUSEMOVE goes to Moved, which asks the system for one WM_MOUSELEAVE; that
// goes to Left.
class HoverTracking {
 public:
  // True when this move brought the pointer over the window.
  bool Moved(HWND window);
  // True when the pointer was over the window until now.
  bool Left() { return std::exchange(over_, false); }
  bool Over() const { return over_; }

 private:
  bool over_ = false;
};

class Control {
 public:
  Control() = default;
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  HWND Handle() const { return hwnd_; }
  int Id() const { return id_; }
  Form* Owner() const { return form_; }
  // A picture, plain label, bevel or group box: beneath the other controls, out of the Tab
  // order.
  bool Graphic() const { return graphic_; }

  // The label that names this control for screen readers, which take a control's name from
  // the text just before it in the Tab order when it has none of its own (an edit box): the
  // label is stacked there and kept there when the form orders its Tab stops.
  void SetLabel(Control& label);
  Control* LabelOf() const { return label_; }

  std::string Caption() const;
  virtual void SetCaption(const std::string& caption);
  bool Enabled() const;
  void SetEnabled(bool enabled);
  bool Visible() const;
  void SetFocus();
  // Relative to the container given at creation, in layout pixels (at 96 dpi) like
  // ControlArgs; the window is placed at the form's DPI.
  void SetBounds(int left, int top, int width, int height);
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void Invalidate();

  // The form has a new DPI: the font for it, and the place and size given at creation.
  virtual void ApplyDpi();

  // Window that hosts children placed In() this control (a Panel's own window); the form's
  // window for everything else.
  virtual HWND ChildHost() const;
  // Offset of children placed In() this control, in their host's client coordinates.
  virtual POINT ChildOrigin() const;
  // The colour under children placed in this control.
  virtual COLORREF ChildBackground() const;

  // The colour of the container this control sits on.
  COLORREF BackgroundBehind() const;

  // Used by the form's window procedure (and by containers passing messages on).
  virtual void Command(WORD notification) { (void)notification; }
  virtual HBRUSH CtlColor(HDC dc) { (void)dc; return nullptr; }
  virtual bool DrawItem(const DRAWITEMSTRUCT& item) { (void)item; return false; }
  virtual void ContextMenu(POINT screen) { (void)screen; }
  // A common control's WM_NOTIFY; true when handled, with the answer in result.
  virtual bool Notify(const NMHDR& header, LRESULT& result) {
    (void)header; (void)result;
    return false;
  }

 protected:
  // Pictures, labels, bevels and group boxes (Graphic) lie under the other controls; among
  // themselves later ones lie higher.
  enum class Layer { Windowed, Graphic };
  // Creates the window as a child of the form (or of args.parent's host), registers it with the
  // form and subclasses it so that ControlMessage sees its messages.
  void CreateWindowOf(Form& form, const char* windowClass, DWORD style, DWORD exStyle,
                      const ControlArgs& args, Layer layer);
  // Messages of the control's own window before its class handles them; true stops them.
  virtual bool ControlMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    (void)msg; (void)wParam; (void)lParam; (void)result;
    return false;
  }
  // For a control that draws itself whole: WM_ERASEBKGND erases nothing apart, WM_PAINT draws
  // through draw. True when msg was one of the two.
  template <typename Draw>
  bool PaintWhole(UINT msg, LRESULT& result, Draw draw) {
    if (msg == WM_ERASEBKGND) {
      result = 1;
      return true;
    }
    if (msg != WM_PAINT) return false;
    PaintDC paint(hwnd_);
    draw(paint.Get());
    result = 0;
    return true;
  }
  LRESULT CallDefault(UINT msg, WPARAM wParam, LPARAM lParam);
  HFONT FontFor(const ControlArgs& args);
  // The control's own font at the form's DPI.
  HFONT Font() const;
  // Sets the window's size in pixels of the screen (a picture's, a text's), keeping Width() and
  // Height() in layout pixels.
  void SetPixelSize(int width, int height);
  Control* Container() const { return container_; }

 private:
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR id, DWORD_PTR self);
  void Detach();

  HWND hwnd_ = nullptr;
  Form* form_ = nullptr;
  Control* container_ = nullptr;
  Control* label_ = nullptr;
  void Place();

  int id_ = 0;
  int left_ = 0;    // layout pixels
  int top_ = 0;
  int width_ = 0;
  int height_ = 0;
  RECT designed_{};  // left, top, width, height as created
  std::string fontFace_;
  int fontHeight_ = 0;
  bool bold_ = false;
  bool graphic_ = false;
};

}  // namespace ui
