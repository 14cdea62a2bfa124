/*
 * Hands each part to ValidatePathPart in the order given and stops at the first refusal, so one
 * error stands for the key.
 */
#include "ksvrsdk/key_part.h"

#include "ksvrsdk/path_part.h"
#include "ksvrsdk/request_error.h"

namespace ksvrsdk {

base::Status CheckKeyParts(
    std::initializer_list<std::pair<std::string_view, const std::string*>> parts) {
  for (const auto& [what, value] : parts) {
    if (auto valid = ValidatePathPart(what, *value); !valid.ok()) {
      return Classified(valid.error(), Delivery::kNotSent);
    }
  }
  return base::Ok();
}

}  // namespace ksvrsdk
