/*
 * Guards calls to provider functions: the argument list is checked first, then the function runs,
 * and whatever it throws is turned into an error answer.
 */
#include "schema/host/function.h"

#include <fmt/format.h>

#include <exception>

namespace schema {

CallFunctionResponse ArgumentError(int64_t index, std::string text) {
  return {Value(), FunctionError{std::move(text), index}};
}

CallFunctionResponse CallChecked(const Function& function, const std::vector<Value>& arguments) {
  const auto& params = function.signature.parameters;
  if (arguments.size() != params.size()) {
    return {Value(), FunctionError{fmt::format("expected {} arguments, got {}", params.size(),
                                               arguments.size()),
                                   std::nullopt}};
  }
  // The first null or unknown argument decides the answer. With an unknown at index 0 and a null
  // at index 1, the result is unknown without an error, and the null is not reached.
  for (size_t i = 0; i < arguments.size(); ++i) {
    const auto index = static_cast<int64_t>(i);
    if (arguments[i].IsNull()) {
      return ArgumentError(index, fmt::format("{} must not be null", params[i].name));
    }
    // The host answers unknown itself for unknown arguments; a value that still arrives
    // unknown has no answer yet.
    if (!arguments[i].IsWhollyKnown()) return {Value::Unknown(function.signature.return_type), {}};
  }
  // Both paths out of the try block that do not return fill this text, so the error below is built
  // in one place.
  std::string what;
  try {
    return function.call(arguments);
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
    what = "unknown exception";
  }
  return {Value(), FunctionError{"internal error in the provider: " + what, std::nullopt}};
}

}  // namespace schema
