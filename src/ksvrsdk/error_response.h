// The service's error answers as error values: what a non-2xx answer says, kept inspectable
// through base::Error::As (request_error.h classifies them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "ksvrsdk/http.h"

namespace ksvrsdk {

// One error reported by the service (a JSON object).
class ErrorResponse : public base::ErrorDetail {
 public:
  ResponsePtr Response;
  int64_t ErrorCode = 0;
  std::string ErrorMessage;
  std::string ErrorStr;
  std::string ErrorDescription;

  static base::Result<ErrorResponse> FromJSON(const nlohmann::json& j);
  // "%v %v: %d %d %v": method, URL, status code, ErrorCode, ErrorMessage.
  std::string Error() const;
  std::string Text() const override { return Error(); }
};

// Several errors reported by the service (a JSON array of objects).
class ErrorResponseList : public base::ErrorDetail {
 public:
  ResponsePtr Response;
  std::vector<ErrorResponse> Responses;

  std::string Error() const;
  std::string Text() const override { return Error(); }
};

// A non-2xx response as an error value: ErrorResponse, ErrorResponseList or a plain error.
base::Status CheckResponse(const ResponsePtr& response);

}  // namespace ksvrsdk
