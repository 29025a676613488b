// Text to the clipboard, as Unicode text.
#pragma once
#include <windows.h>

#include <string>

namespace ui {

// Replaces the clipboard's content with text (UTF-8 here); false when the clipboard could not
// be taken or the memory not had.
bool CopyToClipboard(HWND owner, const std::string& text);

}  // namespace ui
