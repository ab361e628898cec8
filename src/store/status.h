// The result of an operation that can be refused: success, or the first
// failure with the message exactly as the user sees it, its title and the form
// field it belongs to. Errors are values; nothing here throws.
#pragma once

#include <string>
#include <utility>

namespace tallyvane::store {

class [[nodiscard]] Status {
 public:
  // One state, so success and the kinds of failure never disagree.
  enum class Kind : int {
    Ok,
    Refused,    // a check failed; the message says which
    FileError,  // the data file (or another file) refused a write
    Declined,   // the user declined a question; nothing more to say
  };

  Status() = default;
  static Status Ok() { return {}; }
  static Status Fail(std::string message, std::string title = {}, std::string field = {}) {
    return Status(Kind::Refused, std::move(message), std::move(title), std::move(field));
  }
  static Status FileError(std::string message, std::string title = {}, std::string field = {}) {
    return Status(Kind::FileError, std::move(message), std::move(title), std::move(field));
  }
  static Status Declined() { return Status(Kind::Declined, {}, {}, {}); }

  [[nodiscard]] Kind kind() const { return kind_; }
  [[nodiscard]] bool ok() const { return kind_ == Kind::Ok; }
  [[nodiscard]] bool fileError() const { return kind_ == Kind::FileError; }
  [[nodiscard]] bool declined() const { return kind_ == Kind::Declined; }
  explicit operator bool() const { return ok(); }

  std::string message;
  std::string title;
  std::string field;

 private:
  Status(Kind kind, std::string message, std::string title, std::string field)
      : message(std::move(message)), title(std::move(title)), field(std::move(field)), kind_(kind) {}

  Kind kind_ = Kind::Ok;
};

}  // namespace tallyvane::store
