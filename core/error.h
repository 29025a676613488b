// The one error type of both programs: a failure that ends the handler it happens in and
// reaches the user through the application's general error box.
#pragma once
#include <exception>
#include <memory>
#include <string>

namespace tarn {

// Copies share the text and cannot fail, as an exception's copy must not.
class AppError : public std::exception {
 public:
  explicit AppError(const std::string& message)
      : message_(std::make_shared<const std::string>(message)) {}
  explicit AppError(const char* message)
      : message_(std::make_shared<const std::string>(message)) {}
  const char* what() const noexcept override { return message_->c_str(); }

 private:
  std::shared_ptr<const std::string> message_;
};

}  // namespace tarn
