// Controls of the window layer: real Win32 controls (STATIC, BUTTON, EDIT) whose window text is
// the caption. Each is a member of its form and is created from a ControlArgs in the form's
// CreateControls, so that a layout reads like a table:
//   btnApply.Create(*this, ui::ControlArgs{304, 146, 89, 22, "Применить"}.TabStop());
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/gdi.h"

namespace ui {

class Form;
class Control;

enum class Cursor { Arrow, Hand };
enum class ImageMode { Center, Stretch };
enum class TextWrap { None, Words };   // a caption on one line, or wrapped within the width
enum class EditMode { Editable, ReadOnly };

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

// STATIC text. Link-style labels get OnClick/OnMouseMove/OnMouseLeave.
class Label : public Control {
 public:
  struct Options {
    Color color = Color::System(COLOR_BTNTEXT);
    bool transparent = false;     // draws what lies beneath instead of a background
    bool wordWrap = false;
    bool autoSize = false;        // width and height follow the caption (one line)
    Cursor cursor = Cursor::Arrow;

    Options& Colored(Color value) { color = value; return *this; }
    Options& Transparent() { transparent = true; return *this; }
    Options& WordWrap() { wordWrap = true; return *this; }
    Options& AutoSize() { autoSize = true; return *this; }
    Options& HandCursor() { cursor = Cursor::Hand; return *this; }
  };
  void Create(Form& form, const ControlArgs& args, const Options& options);
  void Create(Form& form, const ControlArgs& args) { Create(form, args, Options{}); }

  void SetCaption(const std::string& caption) override;
  void SetFontColor(Color color);
  void ApplyDpi() override;
  Color FontColor() const { return options_.color; }

  std::function<void()> OnClick;
  std::function<void()> OnMouseMove;   // each move of the pointer over the label
  std::function<void()> OnMouseLeave;  // the pointer has left the label

  void Command(WORD notification) override;
  HBRUSH CtlColor(HDC dc) override;

 protected:
  bool ControlMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  void FitToText();
  void Paint(HDC dc);
  // The label's background, or with options.transparent what lies beneath it.
  void PaintBackground(HDC dc);

  Options options_;
  HFONT font_ = nullptr;
  HoverTracking hover_;
  Brush brush_;
  COLORREF brushColor_ = CLR_INVALID;
};

// Push button. Its OnRightClick gets the screen point (the button's centre from the keyboard).
class Button : public Control {
 public:
  void Create(Form& form, const ControlArgs& args);
  void Click();                     // as if pressed: runs OnClick
  void SetDefault(bool isDefault);  // the default-button look (Form::SetDefaultButton uses it)

  std::function<void()> OnClick;
  std::function<void(POINT)> OnRightClick;

  void Command(WORD notification) override;
  void ContextMenu(POINT screen) override;
};

class CheckBox : public Control {
 public:
  void Create(Form& form, const ControlArgs& args, TextWrap wrap = TextWrap::None);
  bool Checked() const;
  void SetChecked(bool checked);

  std::function<void()> OnClick;
  void Command(WORD notification) override;
};

// A frame with a caption. Controls placed In() it are offset by its position and stay the
// form's children.
class GroupBox : public Control {
 public:
  void Create(Form& form, const ControlArgs& args);
  POINT ChildOrigin() const override;
  HWND ChildHost() const override;
  COLORREF ChildBackground() const override;
};

// A group box with radio items stacked in it; ItemIndex -1 when none is selected.
class RadioGroup : public GroupBox {
 public:
  void Create(Form& form, const ControlArgs& args, const std::vector<std::string>& items,
              int itemIndex = 0);
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index);     // no OnClick
  int Count() const { return static_cast<int>(items_.size()); }
  HWND ItemHandle(int index) const;

  std::function<void()> OnClick;    // the user selected another item

 private:
  class Item : public Control {
   public:
    void Create(Form& form, const ControlArgs& args, RadioGroup& group, int index);
    void Command(WORD notification) override;

   private:
    RadioGroup* group_ = nullptr;
    int index_ = 0;
  };
  void ItemClicked(int index);
  void UpdateTabStops();

  std::vector<std::unique_ptr<Item>> items_;
  int itemIndex_ = -1;
  bool tabStop_ = false;
};

// Single-line edit box.
class Edit : public Control {
 public:
  void Create(Form& form, const ControlArgs& args, EditMode mode = EditMode::Editable);
  std::string Text() const { return Caption(); }
  void SetText(const std::string& text) { SetCaption(text); }
  HBRUSH CtlColor(HDC dc) override;

 private:
  bool readOnly_ = false;
};

// A picture: a bitmap or icon drawn centred or stretched, or a plain colour. A background
// picture lets mouse presses through to the form (FormMouseDown).
class Image : public Control {
 public:
  struct Options {
    ImageMode mode = ImageMode::Center;
    bool background = false;        // presses reach the form; otherwise OnClick
    bool autoSize = false;          // size follows the picture

    Options& Stretched() { mode = ImageMode::Stretch; return *this; }
    Options& Background() { background = true; return *this; }
    Options& AutoSize() { autoSize = true; return *this; }
  };
  void Create(Form& form, const ControlArgs& args, const Options& options);
  void Create(Form& form, const ControlArgs& args) { Create(form, args, Options{}); }

  // The image does not own these; the caller keeps them alive while they are shown.
  void SetBitmap(HBITMAP bitmap);
  void SetIcon(HICON icon);
  void SetFill(Color color);        // plain colour, no picture

  // Draws the picture's part that lies under rect (in this control's client coordinates) onto
  // dc at the same place; transparent labels above it use this.
  void PaintInto(HDC dc, const RECT& rect, POINT dcOrigin) const;

  std::function<void()> OnClick;
  bool DrawItem(const DRAWITEMSTRUCT& item) override;
  void Command(WORD notification) override;

 private:
  // size: the picture's own, for options.autoSize; 0 x 0 when unknown.
  void SetPicture(HBITMAP bitmap, HICON icon, SIZE size);

  Options options_;
  HBITMAP bitmap_ = nullptr;
  HICON icon_ = nullptr;
  bool filled_ = false;
  Color fill_;
};

// A lowered line (its height is the line's thickness, usually 2).
class Bevel : public Control {
 public:
  void Create(Form& form, const ControlArgs& args);
};

// A white box with a lowered inner edge that hosts pictures and labels placed In() it.
class Panel : public Control {
 public:
  void Create(Form& form, const ControlArgs& args);

  HWND ChildHost() const override { return Handle(); }
  POINT ChildOrigin() const override { return POINT{0, 0}; }
  COLORREF ChildBackground() const override { return kColor; }

 protected:
  bool ControlMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  static constexpr COLORREF kColor = RGB(255, 255, 255);
};

}  // namespace ui
