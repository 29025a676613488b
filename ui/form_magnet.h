// Makes a top-level window snap to the edges of its monitor's work area while it is moved.
#pragma once
#include <windows.h>

namespace ui {

// Moves rect so that each edge within area pixels of the matching edge of work lies on it.
// Left and top win over right and bottom when the window is as wide or tall as the work area.
RECT SnapToWorkArea(RECT rect, const RECT& work, int area);

class FormMagnet {
 public:
  static constexpr int kDefaultArea = 15;

  FormMagnet() = default;
  ~FormMagnet();
  FormMagnet(const FormMagnet&) = delete;
  FormMagnet& operator=(const FormMagnet&) = delete;

  // area: in layout pixels (at 96 dpi), scaled to the DPI of the window's monitor.
  void Attach(HWND window, int area = kDefaultArea);
  void Detach();

 private:
  static LRESULT CALLBACK Hook(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                               UINT_PTR id, DWORD_PTR refData);
  HWND window_ = nullptr;
  int area_ = kDefaultArea;
};

}  // namespace ui
