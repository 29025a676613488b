#include "core/fileio.h"

namespace tarn {

std::string TextOfGrowingBuffer(const std::function<size_t(char* buffer, size_t size)>& fill) {
  constexpr size_t kLongest = 64 * 1024;
  for (size_t size = 256; size <= kLongest; size *= 2) {
    std::string buffer(size, '\0');
    const size_t length = fill(&buffer[0], size);
    if (length == 0) break;
    if (length < size) {
      buffer.resize(length);
      return buffer;
    }
  }
  return std::string();
}

std::string TrimErrorText(std::string text) {
  while (!text.empty() && (text.back() == '.' || static_cast<unsigned char>(text.back()) <= 32))
    text.pop_back();
  return text;
}

}  // namespace tarn
