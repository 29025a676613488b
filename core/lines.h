// The one way the programs cut text into lines, whoever reads it: the profile files, the
// servers' configuration and ravelto's rewrites.
#pragma once
#include <string_view>

namespace tarn {

// One line as offsets into its text: the line is [begin, end), its break [end, next). Lines
// are never copied, so a file of millions of short lines costs little more than its bytes.
struct LineSpan {
  size_t begin = 0;
  size_t end = 0;
  size_t next = 0;

  bool HasBreak() const { return next > end; }
};

// A line ends at CR LF, at a lone CR or at a lone LF; a break at the very end of the text does
// not start a further, empty line. Lines begin at start (behind a byte-order mark, say).
class LineReader {
 public:
  explicit LineReader(std::string_view bytes, size_t start = 0) : bytes_(bytes), at_(start) {}

  bool Next(LineSpan& line) {
    if (at_ >= bytes_.size()) return false;
    line.begin = at_;
    line.end = bytes_.find_first_of("\r\n", at_);
    if (line.end == std::string_view::npos) {
      line.end = line.next = bytes_.size();
    } else {
      line.next = line.end + (bytes_.compare(line.end, 2, "\r\n") == 0 ? 2 : 1);
    }
    at_ = line.next;
    return true;
  }

  // The next line's text; false at the end.
  bool Next(std::string_view& text) {
    LineSpan line;
    if (!Next(line)) return false;
    text = Text(line);
    return true;
  }

  std::string_view Text(const LineSpan& line) const {
    return bytes_.substr(line.begin, line.end - line.begin);
  }
  std::string_view Break(const LineSpan& line) const {
    return bytes_.substr(line.end, line.next - line.end);
  }

 private:
  std::string_view bytes_;
  size_t at_;
};

}  // namespace tarn
