// A flat glyph button: no border until the pointer is over it, the parent's background around
// its glyph, an embossed grey glyph while disabled, and no text drawn. It is a real BUTTON
// (BS_OWNERDRAW) painted here, so clicks reach the form as BN_CLICKED and its window text (the
// caption of its ControlArgs) names it for screen readers and tests.
//
// The form paints the background for it: the button sends the form WM_PRINTCLIENT with the
// origin moved to its own place, as themed controls do.
#pragma once
#include <windows.h>

#include <functional>
#include <vector>

#include "ui/control.h"
#include "ui/gdi.h"

namespace ui {

// Left out where a glyph is drawn.
constexpr COLORREF kGlyphKey = RGB(255, 0, 255);

class FlatButton : public Control {
 public:
  // glyph: 24-bit with kGlyphKey as its transparent colour; not owned, it must outlive the
  // button. Drawn at its size scaled to the form's DPI: from the smallest of the glyphs that is
  // large enough (the same picture drawn at 100 %, 150 %, 200 %), scaled down.
  void Create(Form& form, const ControlArgs& args, HBITMAP glyph);
  void Create(Form& form, const ControlArgs& args, std::vector<HBITMAP> glyphs);
  void ApplyDpi() override;

  std::function<void()> OnClick;

  void Command(WORD notification) override;

 protected:
  bool ControlMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  void Paint(HDC dc);
  void PrepareGlyph();

  std::vector<HBITMAP> sources_;
  Bitmap scaledGlyph_;
  HBITMAP glyph_ = nullptr;
  Bitmap disabledGlyph_;
  SIZE glyphSize_{0, 0};
  HoverTracking hover_;
};

}  // namespace ui
