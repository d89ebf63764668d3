// The one error-value style of the project: an operation returns an Error
// beside its result instead of throwing. An Error is either "no error" or a
// failure carrying the text that reaches the user unchanged.
#pragma once

#include <string>
#include <utility>

namespace vrn {

class [[nodiscard]] Error {
 public:
  Error() = default;  // no error
  static Error New(std::string text) { return Error(std::move(text)); }

  explicit operator bool() const { return failed_; }
  bool ok() const { return !failed_; }
  const std::string& text() const { return text_; }

  friend bool operator==(const Error&, const Error&) = default;

 private:
  explicit Error(std::string text) : failed_(true), text_(std::move(text)) {}
  bool failed_ = false;
  std::string text_;
};

// A value and the error beside it; use with structured bindings:
//   auto [status, err] = client.GetStatus();
// The value is meaningful only when err is not set.
template <typename T>
struct [[nodiscard]] Result {
  T value{};
  Error err;
};

}  // namespace vrn
