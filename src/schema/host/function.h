// Provider-defined functions: pure computations the host calls by name, on a provider that
// may never have been configured. A function sees only its arguments; it never reaches the
// service and never needs credentials.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "schema/host/type.h"
#include "schema/host/value.h"

namespace schema {

struct FunctionParameter {
  std::string name;
  Type type;
  std::string description;
};

// What the host shows and checks before it calls: the parameters in order and the result.
struct FunctionSignature {
  std::vector<FunctionParameter> parameters;
  Type return_type;
  std::string summary;
  std::string description;
};

// A failed call. `argument` is the index of the argument at fault; none: the call as a whole.
struct FunctionError {
  std::string text;
  std::optional<int64_t> argument;
};

struct CallFunctionResponse {
  Value result;
  std::optional<FunctionError> error;  // none: `result` is the answer
};

// The function's work on arguments already checked against the signature: as many as it has
// parameters, each wholly known, not null and of the parameter's type.
using FunctionImpl = std::function<CallFunctionResponse(const std::vector<Value>& arguments)>;

struct Function {
  FunctionSignature signature;
  FunctionImpl call;
};

using FunctionMap = std::map<std::string, Function>;

// An error answer about argument `index`.
CallFunctionResponse ArgumentError(int64_t index, std::string text);

// Checks the arguments against `function`'s signature and calls it; a wrong count, a null or
// unknown argument and anything the function throws become the answer's error.
CallFunctionResponse CallChecked(const Function& function, const std::vector<Value>& arguments);

}  // namespace schema
