/*
 * Trims an error text's end; the unsigned cast spares UTF-8 bytes.
 */
#include "core/fileio.h"

namespace tarn {

std::string TrimErrorText(std::string text) {
  while (!text.empty() && (text.back() == '.' || static_cast<unsigned char>(text.back()) <= 32))
    text.pop_back();
  return text;
}

}  // namespace tarn
