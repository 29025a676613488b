// Pictures on a form: a bitmap, an icon or a plain colour.
#pragma once
#include <windows.h>

#include <functional>

#include "ui/control.h"
#include "ui/gdi.h"

namespace ui {

enum class ImageMode { Center, Stretch };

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

}  // namespace ui
