// An attribute path: attribute names, map keys and list indexes from the resource's root.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace schema {

// `kind` tells which field carries the step: `name` for attributes and map keys, `index` for list
// elements. Path leaves the other field at "" or 0, so comparing all three fields stays
// meaningful.
struct PathStep {
  enum class Kind { kAttribute, kElementKeyString, kElementKeyInt };
  Kind kind = Kind::kAttribute;
  std::string name;  // attribute name or map key
  int64_t index = 0;

  bool operator==(const PathStep& other) const {
    return kind == other.kind && name == other.name && index == other.index;
  }
};

// Extending a path returns a longer copy and leaves the original as it was, so one parent path can
// serve as the base for several children.
class Path {
 public:
  Path() = default;
  static Path Root(const std::string& attribute) { return Path().Attr(attribute); }

  Path Attr(const std::string& name) const { return with({PathStep::Kind::kAttribute, name, 0}); }
  Path Key(const std::string& key) const {
    return with({PathStep::Kind::kElementKeyString, key, 0});
  }
  Path Index(int64_t index) const { return with({PathStep::Kind::kElementKeyInt, "", index}); }

  const std::vector<PathStep>& steps() const { return steps_; }
  bool empty() const { return steps_.empty(); }
  // Dotted form for messages: "rdata.0.host", "labels.key".
  std::string ToString() const;

  bool operator==(const Path& other) const { return steps_ == other.steps_; }

 private:
  Path with(PathStep step) const {
    Path p = *this;
    p.steps_.push_back(std::move(step));
    return p;
  }
  std::vector<PathStep> steps_;
};

// Attribute names and map keys print alike, so different paths can share one text; compare paths
// with ==. An empty path gives "".
inline std::string Path::ToString() const {
  std::string out;
  for (const auto& s : steps_) {
    if (!out.empty()) out += ".";
    out += s.kind == PathStep::Kind::kElementKeyInt ? std::to_string(s.index) : s.name;
  }
  return out;
}

}  // namespace schema
