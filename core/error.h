// The one error type of both programs: a failure that ends the handler it happens in and
// reaches the user through the application's general error box.
#pragma once
#include <stdexcept>
#include <string>

namespace tarn {

class AppError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tarn
