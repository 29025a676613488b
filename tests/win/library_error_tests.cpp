// The standard library's failures inside the programs: thrown through the programs' own throw
// helpers, they still reach a handler as std::exception with the library's text, as the error
// box shows it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/error.h"

namespace {

std::string WhatOf(void (*fail)()) {
  try {
    fail();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "nothing thrown";
}

TEST(LibraryErrorTest, ReachesHandlersAsStdExceptionWithTheLibrarysText) {
  struct Case {
    void (*fail)();
    const char* text;
  };
  const Case cases[] = {
      {[] { (void)std::string("abc").substr(5); },
       "basic_string::substr: __pos (which is 5) > this->size() (which is 3)"},
      {[] { (void)std::vector<int>(2).at(7); },
       "vector::_M_range_check: __n (which is 7) >= this->size() (which is 2)"},
      {[] { std::string text; text.reserve(text.max_size() + 1); }, "basic_string::_M_create"},
      {[] { throw tarn::AppError("Unable to write to C:\\x\\config.ini"); },
       "Unable to write to C:\\x\\config.ini"},
  };
  for (const Case& c : cases) EXPECT_EQ(WhatOf(c.fail), c.text);
}

TEST(LibraryErrorTest, AppErrorCopiesShareTheirText) {
  const tarn::AppError original(std::string(300, 'x'));
  const tarn::AppError copy = original;
  EXPECT_EQ(copy.what(), original.what());
  EXPECT_EQ(std::string(copy.what()), std::string(300, 'x'));
}

}  // namespace
