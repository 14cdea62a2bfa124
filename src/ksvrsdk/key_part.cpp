#include "ksvrsdk/key_part.h"

#include <fmt/format.h>

#include "base/gofmt.h"

namespace ksvrsdk {

base::Status CheckKeyParts(
    std::initializer_list<std::pair<std::string_view, const std::string*>> parts) {
  for (const auto& [what, value] : parts) {
    if (value->find_first_of("/?#") != std::string::npos || *value == "." || *value == "..") {
      return base::Error(
          fmt::format("invalid {} {}: a key part may not hold \"/\", \"?\" or \"#\" "
                      "nor be \".\" or \"..\"",
                      what, base::GoQuote(*value)));
    }
  }
  return base::Ok();
}

}  // namespace ksvrsdk
