// The standard library's failures inside the programs: thrown by the library's own helpers, they
// reach a handler of their own type, and every handler of std::exception with the library's text,
// as the error box shows it. Linked with every product library, as the programs are: a throw
// helper of their own in any of them would take the library's place here too.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/error.h"

namespace {

// What a handler of Caught gets from fail: the text, or what reached it instead.
template <typename Caught>
std::string CaughtAs(void (*fail)()) {
  try {
    try {
      fail();
    } catch (const Caught& error) {
      return error.what();
    }
  } catch (const std::exception& error) {
    return std::string("not caught as ") + typeid(Caught).name() + " but as " +
           typeid(error).name() + ": " + error.what();
  } catch (...) {
    return "not a std::exception";
  }
  return "nothing thrown";
}

TEST(LibraryErrorTest, ReachesHandlersOfItsOwnTypeAndOfStdExceptionWithTheLibrarysText) {
  struct Case {
    void (*fail)();
    std::string (*caughtAsItself)(void (*)());
    const char* text;
  };
  const Case cases[] = {
      {[] { (void)std::string().at(1); }, &CaughtAs<std::out_of_range>,
       "basic_string::at: __n (which is 1) >= this->size() (which is 0)"},
      {[] { (void)std::string("abc").substr(5); }, &CaughtAs<std::out_of_range>,
       "basic_string::substr: __pos (which is 5) > this->size() (which is 3)"},
      {[] { (void)std::vector<int>(2).at(7); }, &CaughtAs<std::out_of_range>,
       "vector::_M_range_check: __n (which is 7) >= this->size() (which is 2)"},
      {[] { std::string text; text.reserve(text.max_size() + 1); }, &CaughtAs<std::length_error>,
       "basic_string::_M_create"},
      {[] { (void)std::stoi("port"); }, &CaughtAs<std::invalid_argument>, "stoi"},
      {[] { throw tarn::AppError("Unable to write to C:\\x\\config.ini"); },
       &CaughtAs<tarn::AppError>, "Unable to write to C:\\x\\config.ini"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.caughtAsItself(c.fail), c.text);
    EXPECT_EQ(CaughtAs<std::exception>(c.fail), c.text);
  }
}

TEST(LibraryErrorTest, AppErrorCopiesShareTheirText) {
  const tarn::AppError original(std::string(300, 'x'));
  const tarn::AppError copy = original;
  EXPECT_EQ(copy.what(), original.what());
  EXPECT_EQ(std::string(copy.what()), std::string(300, 'x'));
}

}  // namespace
