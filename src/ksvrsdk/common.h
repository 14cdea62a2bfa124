// The page records that every listing answer carries.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace ksvrsdk {

struct QueryInfo {
  std::string Q;
  std::string Sort;
  bool Reverse = false;
  int64_t Limit = 0;

  nlohmann::ordered_json ToJSON() const;
  static base::Result<QueryInfo> FromJSON(const nlohmann::json& j);
};

struct ResultInfo {
  int64_t TotalCount = 0;
  int64_t Offset = 0;
  int64_t ReturnedCount = 0;

  nlohmann::ordered_json ToJSON() const;
  static base::Result<ResultInfo> FromJSON(const nlohmann::json& j);
  // "{TotalCount:3 Offset:0 ReturnedCount:3}"
  std::string String() const;
};

}  // namespace ksvrsdk
