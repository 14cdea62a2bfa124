// Problems reported to the host: errors and warnings, each optionally tied to an attribute.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "schema/host/path.h"

namespace schema {

enum class Severity { kError, kWarning };

// Severity starts as an error, so a diagnostic filled in field by field counts as a failure unless
// it is set to a warning.
struct Diagnostic {
  Severity severity = Severity::kError;
  std::string summary;
  std::string detail;
  // Is nullopt when the problem is not tied to an attribute.
  std::optional<Path> attribute;
};

using Diagnostics = std::vector<Diagnostic>;

inline Diagnostic ErrorDiagnostic(std::string summary, std::string detail = {},
                                  std::optional<Path> attribute = std::nullopt) {
  return {Severity::kError, std::move(summary), std::move(detail), std::move(attribute)};
}

inline Diagnostic WarningDiagnostic(std::string summary, std::string detail = {},
                                    std::optional<Path> attribute = std::nullopt) {
  return {Severity::kWarning, std::move(summary), std::move(detail), std::move(attribute)};
}

// Stops at the first error; an empty list, or one that holds only warnings, gives false.
inline bool HasError(const Diagnostics& diags) {
  for (const auto& d : diags) {
    if (d.severity == Severity::kError) return true;
  }
  return false;
}

}  // namespace schema
