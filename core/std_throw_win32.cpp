// The standard library's throw helpers, which its inline code calls (a string grown past its
// limit, a position out of range, ...), replaced for the Windows programs. The library's own
// ones throw std::logic_error and its kin, which keep their texts in the library's old string
// type: linking them brings that whole string type and more (about 45 KB) into every program.
// These throw the same texts in an exception of their own; every handler of the programs
// catches std::exception and shows what() in the error box, as before. The library's
// exceptions that carry no text are thrown as they are.
#include <cstdarg>
#include <cstddef>
#include <exception>
#include <functional>
#include <new>
#include <typeinfo>

namespace __gnu_cxx {
// The library's own small formatter (%s, %zu and %%), as its out-of-range messages use it.
int __snprintf_lite(char* buffer, std::size_t size, const char* format, va_list arguments);
}  // namespace __gnu_cxx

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
  __gnu_cxx::__snprintf_lite(error.text_, sizeof error.text_, format, arguments);
  va_end(arguments);
  throw error;
}

}  // namespace std
