#include "ui/clipboard.h"

#include <cstring>

#include "core/wide_win32.h"

namespace ui {

namespace {

// Open for the time of one copy.
class OpenedClipboard {
 public:
  explicit OpenedClipboard(HWND owner) : open_(OpenClipboard(owner) != FALSE) {}
  ~OpenedClipboard() {
    if (open_) CloseClipboard();
  }
  OpenedClipboard(const OpenedClipboard&) = delete;
  OpenedClipboard& operator=(const OpenedClipboard&) = delete;
  bool Open() const { return open_; }

 private:
  bool open_;
};

}  // namespace

bool CopyToClipboard(HWND owner, const std::string& text) {
  const std::wstring wide = tarn::Wide(text);
  const size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!memory) return false;
  if (void* place = GlobalLock(memory)) {
    std::memcpy(place, wide.c_str(), bytes);
    GlobalUnlock(memory);
  }
  OpenedClipboard clipboard(owner);
  // The clipboard owns the memory once it has taken it; until then it is ours to free.
  if (!clipboard.Open() || !EmptyClipboard() || !SetClipboardData(CF_UNICODETEXT, memory)) {
    GlobalFree(memory);
    return false;
  }
  return true;
}

}  // namespace ui
