// A parsed JSON document that keeps every number's text, so no precision is lost.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace plugin::wire {

struct JsonMember;

struct JsonNode {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  std::string text;  // a string's value, a number's text
  std::vector<JsonNode> items;
  std::vector<JsonMember> members;  // in document order
};

struct JsonMember {
  std::string key;
  JsonNode value;
};

// Parses one JSON document; nesting deeper than `max_depth` arrays and objects is an error.
base::Result<JsonNode> ParseJSONTree(std::string_view text, size_t max_depth);

// Compact JSON text of a node (strings in it are valid UTF-8, as parsed).
std::string DumpJSONTree(const JsonNode& node);

}  // namespace plugin::wire
