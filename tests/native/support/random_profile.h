// Random profiles for the property every key writer keeps: a write changes its own line, or adds
// its entry (and its section), and nothing else.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tarn::test {

// CR LF, LF and lone CR breaks, comments, blank lines, repeated sections and keys in any letter
// case, blanks around names and values, a last line without a break.
class RandomProfile {
 public:
  explicit RandomProfile(uint32_t seed) : rng_(seed) {}

  size_t Below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
  template <typename T, size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(N)];
  }

  std::string Blanks() { return Pick({"", "", " ", "  ", "\t", " \t "}); }
  std::string Section() { return Pick({"Misc", "misc", "Files", "Tools", "NEW", "Ünï"}); }
  std::string Key() { return Pick({"AutoStart", "autostart", "Left", "k", "x.y", "Пусть"}); }
  std::string Value() {
    std::string value = Blanks();
    const size_t length = Below(12);
    for (size_t i = 0; i < length; ++i) value += Pick({"a", "Z", "0", "\\", ":", " ", "\t", "="});
    return value;
  }
  std::string Break() { return Pick({"\r\n", "\r\n", "\n", "\r"}); }

  std::string File() {
    std::string bytes;
    const size_t lines = Below(30);
    for (size_t i = 0; i < lines; ++i) {
      switch (Below(6)) {
        case 0: bytes += Blanks() + "[" + Blanks() + Section() + Blanks() + "]"; break;
        case 1: bytes += Blanks() + ";" + Key() + "=" + Value(); break;
        case 2: bytes += Blanks(); break;
        default: bytes += Blanks() + Key() + Blanks() + "=" + Value(); break;
      }
      if (i + 1 < lines || Below(4) != 0) bytes += Break();
    }
    return bytes;
  }

  // Lines drawn from the given ones, so that many repeat, blanks in front now and then, breaks
  // as File's.
  std::string FileOf(const std::vector<std::string>& lines);

 private:
  std::mt19937 rng_;
};

// Fails the test unless after is before with [section] key=value written: the lines alike at both
// ends kept, and between them the key's line written in place (with everywhere, each of its
// lines), its text up to the "=" kept and the value there, blanks aside; or its entry added,
// below its section or in a new one, the old last line given a break.
void ExpectOnlyItsOwnLines(const std::string& before, const std::string& after,
                           const std::string& section, const std::string& key,
                           const std::string& value, bool everywhere);

}  // namespace tarn::test
