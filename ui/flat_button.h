// A flat glyph button: no border until the pointer is over it, the parent's background around
// its 16 x 16 glyph, an embossed grey glyph while disabled, and no text drawn. It is a real
// BUTTON (BS_OWNERDRAW) painted by a subclass, so clicks reach the parent as BN_CLICKED and its
// window text names it for screen readers and tests.
//
// The parent paints the background for it: the button sends the parent WM_PRINTCLIENT with the
// origin moved to its own place, as themed controls do.
#pragma once
#include <windows.h>

#include <string>

namespace ui {

struct FlatButtonArgs {
  int left = 0;
  int top = 0;
  int width = 25;
  int height = 25;
  UINT id = 0;
  std::string name;       // window text, never drawn
  HBITMAP glyph = nullptr;  // 24-bit, magenta left out; not owned, must outlive the button
};

class FlatButton {
 public:
  FlatButton(HWND parent, const FlatButtonArgs& args);
  ~FlatButton();
  FlatButton(const FlatButton&) = delete;
  FlatButton& operator=(const FlatButton&) = delete;

  HWND Handle() const { return hwnd_; }
  UINT Id() const { return id_; }
  void SetEnabled(bool enabled);
  bool Enabled() const;

 private:
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR subclassId, DWORD_PTR refData);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void Paint(HDC dc);
  void SetHot(bool hot);

  HWND hwnd_ = nullptr;
  UINT id_;
  HBITMAP glyph_;
  HBITMAP disabledGlyph_ = nullptr;  // owned
  SIZE glyphSize_{0, 0};
  bool hot_ = false;
};

// A colour key of the glyphs: left out when a glyph is drawn.
constexpr COLORREF kGlyphKey = RGB(255, 0, 255);

}  // namespace ui
