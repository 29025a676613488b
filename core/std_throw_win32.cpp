// The standard library's throw helpers, which its inline code calls (a string grown past its
// limit, a position out of range, ...), replaced for the Windows programs. The library's own
// ones throw std::logic_error and its kin, which keep their texts in the library's old string
// type: linking them brings that whole string type and more (about 45 KB) into every program.
// These throw the same texts in an exception of their own; every handler of the programs
// catches std::exception and shows what() in the error box, as before. The library's
// exceptions that carry no text are thrown as they are. Throwing the standard types instead
// would take the library's copy-on-write string back in: 52 KB more in the panel, beyond its goal.
#include <cstdarg>
#include <cstddef>
#include <exception>
#include <functional>
#include <new>
#include <typeinfo>

namespace {

class LibraryError : public std::exception {
 public:
  explicit LibraryError(const char* text) {
    std::size_t i = 0;
    for (; text && text[i] && i + 1 < sizeof text_; ++i) text_[i] = text[i];
    text_[i] = '\0';
  }
  const char* what() const noexcept override { return text_; }

  char text_[256];
};

// The library's out-of-range messages use %s, %zu and %%, nothing else: formatted here rather
// than through the library's internal formatter, whose name is no promise of the toolchain.
void FormatInto(char* out, std::size_t size, const char* format, va_list arguments) {
  std::size_t at = 0;
  const auto put = [&](char c) {
    if (at + 1 < size) out[at++] = c;
  };
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      put(*p);
    } else if (p[1] == 's') {
      for (const char* text = va_arg(arguments, const char*); text && *text; ++text) put(*text);
      ++p;
    } else if (p[1] == 'z' && p[2] == 'u') {
      char digits[24];
      int count = 0;
      for (std::size_t value = va_arg(arguments, std::size_t); count == 0 || value; value /= 10)
        digits[count++] = static_cast<char>('0' + value % 10);
      while (count) put(digits[--count]);
      p += 2;
    } else if (p[1] == '%') {
      put('%');
      ++p;
    } else {
      put(*p);
    }
  }
  out[at] = '\0';
}

}  // namespace

namespace std {

void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_typeid() { throw bad_typeid(); }
void __throw_bad_exception() { throw bad_exception(); }
void __throw_logic_error(const char* text) { throw LibraryError(text); }
void __throw_domain_error(const char* text) { throw LibraryError(text); }
void __throw_invalid_argument(const char* text) { throw LibraryError(text); }
void __throw_length_error(const char* text) { throw LibraryError(text); }
void __throw_out_of_range(const char* text) { throw LibraryError(text); }
void __throw_runtime_error(const char* text) { throw LibraryError(text); }
void __throw_range_error(const char* text) { throw LibraryError(text); }
void __throw_overflow_error(const char* text) { throw LibraryError(text); }
void __throw_underflow_error(const char* text) { throw LibraryError(text); }

void __throw_out_of_range_fmt(const char* format, ...) {
  LibraryError error("");
  va_list arguments;
  va_start(arguments, format);
  FormatInto(error.text_, sizeof error.text_, format, arguments);
  va_end(arguments);
  throw error;
}

}  // namespace std
