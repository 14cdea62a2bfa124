// Errors as values: Error carries a message and, optionally, a typed detail that callers can
// inspect (for example the service's error answers); Result<T> holds a value or an Error.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace base {

// A typed error payload. Text() is the error's message. A detail that wraps another error
// names that error's detail as its Cause(), so that Error::As finds it too.
class ErrorDetail {
 public:
  virtual ~ErrorDetail() = default;
  virtual std::string Text() const = 0;
  virtual const ErrorDetail* Cause() const { return nullptr; }
};

class Error {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}
  explicit Error(std::shared_ptr<const ErrorDetail> detail)
      : message_(detail ? detail->Text() : std::string()), detail_(std::move(detail)) {}

  const std::string& message() const { return message_; }

  // The first typed detail that is a T, looking through the chain of causes; else nullptr.
  template <class T>
  const T* As() const {
    for (const ErrorDetail* d = detail_.get(); d != nullptr; d = d->Cause()) {
      if (const auto* t = dynamic_cast<const T*>(d)) return t;
    }
    return nullptr;
  }

  const std::shared_ptr<const ErrorDetail>& detail() const { return detail_; }

  // The same error with `prefix` put before its message; the typed detail stays reachable.
  Error WithPrefix(std::string_view prefix) const {
    Error e(std::string(prefix) + message_);
    e.detail_ = detail_;
    return e;
  }

 private:
  std::string message_;
  std::shared_ptr<const ErrorDetail> detail_;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &std::get<0>(v_); }
  const T* operator->() const { return &std::get<0>(v_); }
  T& operator*() & { return std::get<0>(v_); }
  const T& operator*() const& { return std::get<0>(v_); }

  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)) {}  // NOLINT: implicit by design

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *error_; }

 private:
  std::optional<Error> error_;
};

using Status = Result<void>;

inline Status Ok() { return Status(); }

}  // namespace base
