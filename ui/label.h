// Text on a form, as a plain caption or a link that reacts to the pointer.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "ui/control.h"
#include "ui/gdi.h"

namespace ui {

enum class Cursor { Arrow, Hand };

// STATIC text. Link-style labels get OnClick/OnMouseMove/OnMouseLeave; a Link() one is also
// reached with Tab, shows its focus and runs OnClick on Enter or Space.
class Label : public Control {
 public:
  struct Options {
    Color color = Color::System(COLOR_BTNTEXT);
    bool transparent = false;     // draws what lies beneath instead of a background
    bool wordWrap = false;
    bool autoSize = false;        // width and height follow the caption (one line)
    Cursor cursor = Cursor::Arrow;
    bool link = false;

    Options& Colored(Color value) { color = value; return *this; }
    Options& Transparent() { transparent = true; return *this; }
    Options& WordWrap() { wordWrap = true; return *this; }
    Options& AutoSize() { autoSize = true; return *this; }
    Options& HandCursor() { cursor = Cursor::Hand; return *this; }
    Options& Link() { link = true; return *this; }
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
  // options.color, or in high contrast the system's text or link colour.
  COLORREF TextColor() const;
  // The label's background, or with options.transparent what lies beneath it.
  void PaintBackground(HDC dc);

  Options options_;
  HFONT font_ = nullptr;
  HoverTracking hover_;
  Brush brush_;
  COLORREF brushColor_ = CLR_INVALID;
};

}  // namespace ui
