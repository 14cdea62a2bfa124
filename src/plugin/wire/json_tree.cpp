#include "plugin/wire/json_tree.h"

#include <nlohmann/json.hpp>

#include "plugin/wire/json_text.h"

namespace plugin::wire {
namespace {

using Kind = JsonNode::Kind;

// Builds the tree from parser events; numbers keep their text.
class TreeBuilder {
 public:
  explicit TreeBuilder(size_t maxDepth) : max_depth_(maxDepth) {}

  bool null() { return add(JsonNode{}); }
  bool boolean(bool b) {
    JsonNode n;
    n.kind = Kind::kBool;
    n.boolean = b;
    return add(std::move(n));
  }
  bool number_integer(nlohmann::json::number_integer_t v) { return number(std::to_string(v)); }
  bool number_unsigned(nlohmann::json::number_unsigned_t v) { return number(std::to_string(v)); }
  bool number_float(nlohmann::json::number_float_t, const std::string& text) {
    return number(text);
  }
  bool string(std::string& s) {
    JsonNode n;
    n.kind = Kind::kString;
    n.text = std::move(s);
    return add(std::move(n));
  }
  bool binary(nlohmann::json::binary_t&) { return false; }
  bool start_object(size_t) { return open(Kind::kObject); }
  bool key(std::string& k) {
    stack_.back().key = std::move(k);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(size_t) { return open(Kind::kArray); }
  bool end_array() { return close(); }
  bool parse_error(size_t, const std::string&, const nlohmann::detail::exception& e) {
    std::string what = e.what();
    auto bracket = what.find("] ");
    error_ = bracket == std::string::npos ? what : what.substr(bracket + 2);
    return false;
  }

  base::Result<JsonNode> Finish(bool parsed) {
    if (too_deep_) return base::Error("JSON nested too deeply");
    if (!parsed) return base::Error(error_.empty() ? "invalid JSON" : error_);
    return std::move(root_);
  }

 private:
  struct Frame {
    JsonNode node;
    std::string key;  // the member whose value comes next
  };

  bool number(std::string text) {
    JsonNode n;
    n.kind = Kind::kNumber;
    n.text = std::move(text);
    return add(std::move(n));
  }
  bool open(Kind kind) {
    if (stack_.size() >= max_depth_) {
      too_deep_ = true;
      return false;
    }
    stack_.push_back(Frame{});
    stack_.back().node.kind = kind;
    return true;
  }
  bool close() {
    JsonNode n = std::move(stack_.back().node);
    stack_.pop_back();
    return add(std::move(n));
  }
  bool add(JsonNode n) {
    if (stack_.empty()) {
      root_ = std::move(n);
    } else if (stack_.back().node.kind == Kind::kArray) {
      stack_.back().node.items.push_back(std::move(n));
    } else {
      stack_.back().node.members.push_back({std::move(stack_.back().key), std::move(n)});
    }
    return true;
  }

  size_t max_depth_;
  std::vector<Frame> stack_;
  JsonNode root_;
  bool too_deep_ = false;
  std::string error_;
};

void dump(const JsonNode& node, std::string& out) {
  switch (node.kind) {
    case Kind::kNull:
      out += "null";
      return;
    case Kind::kBool:
      out += node.boolean ? "true" : "false";
      return;
    case Kind::kNumber:
      out += node.text;
      return;
    case Kind::kString:
      AppendJSONString(out, node.text);
      return;
    case Kind::kArray:
      out += '[';
      for (size_t i = 0; i < node.items.size(); ++i) {
        if (i > 0) out += ',';
        dump(node.items[i], out);
      }
      out += ']';
      return;
    case Kind::kObject:
      out += '{';
      for (size_t i = 0; i < node.members.size(); ++i) {
        if (i > 0) out += ',';
        AppendJSONString(out, node.members[i].key);
        out += ':';
        dump(node.members[i].value, out);
      }
      out += '}';
      return;
  }
}

}  // namespace

base::Result<JsonNode> ParseJSONTree(std::string_view text, size_t maxDepth) {
  TreeBuilder builder(maxDepth);
  bool parsed = false;
  try {
    parsed = nlohmann::json::sax_parse(text, &builder);
  } catch (const std::exception& e) {
    return base::Error(std::string("invalid JSON: ") + e.what());
  }
  return builder.Finish(parsed);
}

std::string DumpJSONTree(const JsonNode& node) {
  std::string out;
  dump(node, out);
  return out;
}

}  // namespace plugin::wire
