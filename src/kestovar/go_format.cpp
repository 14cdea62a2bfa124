/*
 * Turns string lists, JSON values and errors into Go's print syntax by walking the value and
 * appending to one string. The plain forms write text as it is and separate items with spaces; the
 * syntax forms quote text with base::GoQuote, name the Go type and separate items with commas.
 * Nested JSON is handled by recursion, in one walk for each form, and the two walks share only the
 * rendering of numbers.
 */
#include "kestovar/go_format.h"

#include "base/gofmt.h"

namespace kestovar {
namespace {

// Integers, signed or unsigned, keep all their digits this way: 9007199254740993 read as a double
// would end in 2.
std::string numberText(const nlohmann::json& n) {
  if (n.is_number_integer()) return n.dump();
  double d = n.get<double>();
  return nlohmann::json(d).dump();
}

// Declared ahead because goSyntaxMapBody and this function call each other for nested values.
std::string goSyntaxInterface(const nlohmann::json& v);

std::string goSyntaxMapBody(const nlohmann::json& object) {
  std::string out = "map[string]interface {}{";
  bool first = true;
  // nlohmann::json keeps object keys sorted, so equal objects give equal text whatever order their
  // keys came in.
  for (const auto& [k, v] : object.items()) {
    if (!first) out += ", ";
    first = false;
    out += base::GoQuote(k) + ":" + goSyntaxInterface(v);
  }
  return out + "}";
}

std::string goSyntaxInterface(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null:
      return "interface {}(nil)";
    case nlohmann::json::value_t::string:
      return base::GoQuote(v.get_ref<const std::string&>());
    case nlohmann::json::value_t::boolean:
      return v.get<bool>() ? "true" : "false";
    case nlohmann::json::value_t::array: {
      std::string out = "[]interface {}{";
      for (size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + goSyntaxInterface(v[i]);
      return out + "}";
    }
    case nlohmann::json::value_t::object:
      return goSyntaxMapBody(v);
    // Signed, unsigned and floating-point numbers all end up here.
    default:
      return numberText(v);
  }
}

}  // namespace

std::string GoList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? " " : "") + items[i];
  return out + "]";
}

std::string GoSyntaxList(const std::optional<std::vector<std::string>>& items) {
  // An absent list and an empty one stay distinct: the empty one gives []string{}.
  if (!items) return "[]string(nil)";
  std::string out = "[]string{";
  for (size_t i = 0; i < items->size(); ++i) {
    out += (i ? ", " : "") + base::GoQuote((*items)[i]);
  }
  return out + "}";
}

std::string GoJSON(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "<nil>";
    case nlohmann::json::value_t::string:
      return value.get_ref<const std::string&>();
    case nlohmann::json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    case nlohmann::json::value_t::array: {
      std::string out = "[";
      for (size_t i = 0; i < value.size(); ++i) out += (i ? " " : "") + GoJSON(value[i]);
      return out + "]";
    }
    case nlohmann::json::value_t::object: {
      std::string out = "map[";
      bool first = true;
      for (const auto& [k, v] : value.items()) {
        if (!first) out += " ";
        first = false;
        out += k + ":" + GoJSON(v);
      }
      return out + "]";
    }
    default:
      return numberText(value);
  }
}

std::string GoSyntaxJSONObject(const nlohmann::json& object) {
  // Anything that is not an object prints as the nil map, not just null.
  if (!object.is_object()) return "map[string]interface {}(nil)";
  return goSyntaxMapBody(object);
}

std::string GoSyntaxError(const base::Error& error) {
  return "&errors.errorString{s:" + base::GoQuote(error.message()) + "}";
}

}  // namespace kestovar
