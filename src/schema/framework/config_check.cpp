/*
 * Checks configuration values against a schema and gathers the findings as diagnostics, carrying
 * on after a finding to report as many as it can. validateObject() and validateValue() call each
 * other down the nested values. They carry two names for the current place: `path`, which the host
 * understands, and `key`, a dotted text for messages and validators. ResolveProviderConfig() first
 * fills in defaults and then runs the same checks on the result.
 */
#include "schema/framework/config_check.h"

#include <fmt/format.h>

#include "schema/framework/convert.h"
#include "schema/framework/resource.h"

namespace schema {
namespace {

// Inside a set element the host's paths cannot go further than the set: `pinned` keeps the
// path where it is.
void validateObject(const SchemaMap& schema, const Value& object, const Path& path, bool pinned,
                    const std::string& prefix, Diagnostics& out);

void addValidation(const Validation& v, const Path& path, Diagnostics& out) {
  for (const auto& w : v.warnings) out.push_back(WarningDiagnostic(w, "", path));
  for (const auto& e : v.errors) out.push_back(ErrorDiagnostic(e, "", path));
}

// A limit of zero or less means no limit. That test comes before the cast, which would turn a
// negative limit into a huge one.
void checkCount(const Schema& s, size_t count, const Path& path, const std::string& key,
                Diagnostics& out) {
  if (s.max_items > 0 && count > static_cast<size_t>(s.max_items)) {
    out.push_back(ErrorDiagnostic(
        "Too many list items",
        fmt::format("Attribute {} supports {} item maximum, but config has {} declared.", key,
                    s.max_items, count),
        path));
  }
  if (s.min_items > 0 && count < static_cast<size_t>(s.min_items)) {
    out.push_back(ErrorDiagnostic(
        "Not enough list items",
        fmt::format("Attribute {} requires {} item minimum, but config has only {} declared.", key,
                    s.min_items, count),
        path));
  }
}

void validateValue(const Schema& s, const Value& v, const Path& path, bool pinned,
                   const std::string& key, Diagnostics& out) {
  // An unknown value has nothing to check yet, so it passes without a diagnostic.
  if (v.IsUnknown()) return;
  // A required attribute that is null and has no default is not reported here. With a default, it
  // is missing only if the default resolves to nil, such as an environment variable that is not
  // set.
  if (v.IsNull()) {
    if (s.HasDefault()) {
      auto d = s.ResolveDefault();
      if (!d.ok()) {
        out.push_back(ErrorDiagnostic("Invalid default value", d.error().message(), path));
      } else if (d->IsNil() && s.required) {
        out.push_back(MissingRequired(path, s.env_default));
      }
    }
    return;
  }
  // Integers are 64-bit: a larger whole number would reach the service clamped.
  if (s.type == ValueType::kInt && !v.AsNumber().AsInt64()) {
    out.push_back(ErrorDiagnostic(
        "Incorrect attribute value type",
        fmt::format("Inappropriate value for attribute \"{}\": {}.", key,
                    v.AsNumber().IsInteger() ? "the number does not fit a 64-bit integer"
                                             : "a whole number is required"),
        path));
    // Stops here so that the attribute's own validator never sees a number that int64 cannot hold:
    // 1.5 and 2^63 both end at this point, with different messages.
    return;
  }
  bool collection =
      s.type == ValueType::kList || s.type == ValueType::kSet || s.type == ValueType::kMap;
  if (collection) {
    size_t count = s.type == ValueType::kMap ? v.Entries().size() : v.Elements().size();
    if (!s.IsBlock()) checkCount(s, count, path, key, out);
    Set codes(s.set);
    if (s.type == ValueType::kMap) {
      if (s.elem.schema) {
        for (const auto& [k, e] : v.Entries()) {
          validateValue(*s.elem.schema, e, pinned ? path : path.Key(k), pinned, key + "." + k, out);
        }
      }
    } else {
      const auto& elements = v.Elements();
      for (size_t i = 0; i < elements.size(); ++i) {
        const Value& e = elements[i];
        bool list = s.type == ValueType::kList;
        // List elements extend the path, set elements keep the path of the set. For port in a
        // block list rule, the third item has path rule[2].port and key rule.2.port; in a set the
        // path stays at rule and the key has the element's code in place of the 2.
        Path ep = list && !pinned ? path.Index(static_cast<int64_t>(i)) : path;
        if (s.elem.resource) {
          std::string ek = list ? std::to_string(i)
                                : codes.Code(Datum(ObjectToDatum(s.elem.resource->schema, e)));
          // Once below a set, `pinned` stays true for everything deeper, including lists inside
          // the element.
          validateObject(s.elem.resource->schema, e, ep, pinned || !list, key + "." + ek, out);
        } else if (s.elem.schema) {
          std::string ek = list ? std::to_string(i) : codes.Code(ValueToDatum(*s.elem.schema, e));
          validateValue(*s.elem.schema, e, ep, pinned || !list, key + "." + ek, out);
        }
      }
    }
  }
  // Runs after the elements, so their diagnostics come first. A list with one unknown element
  // skips its own validator, though its known elements have been checked above.
  if (s.validate && v.IsWhollyKnown())
    addValidation(s.validate(ValueToDatum(s, v), key), path, out);
}

void validateObject(const SchemaMap& schema, const Value& object, const Path& path, bool pinned,
                    const std::string& prefix, Diagnostics& out) {
  if (!object.IsKnown()) return;
  AttributeCursor attributes(object);
  for (const auto& [name, s] : schema) {
    const Value* v = attributes.Next(name);
    // Attributes that the object does not carry are passed over without a diagnostic.
    if (v == nullptr) continue;
    validateValue(s, *v, pinned ? path : path.Attr(name), pinned,
                  prefix.empty() ? name : prefix + "." + name, out);
  }
}

}  // namespace

// The hint about the variable appears only when a name is given; for an attribute with no
// environment default the text ends after the first sentence.
Diagnostic MissingRequired(const Path& path, const std::string& env_default) {
  std::string detail =
      fmt::format("The argument \"{}\" is required, but no definition was found.", path.ToString());
  if (!env_default.empty()) {
    detail += fmt::format(" Set it in the configuration, or set the environment variable {}.",
                          env_default);
  }
  return ErrorDiagnostic("Missing required argument", detail, path);
}

Diagnostics ValidateConfig(const SchemaMap& schema, const Value& config) {
  Diagnostics out;
  validateObject(schema, config, Path(), false, "", out);
  return out;
}

// The result holds one entry per schema attribute, and names the schema does not have are dropped.
// The config is filled in even when there are errors, so callers must look at the diagnostics
// before using it.
ResolvedConfig ResolveProviderConfig(const SchemaMap& schema, const Value& config,
                                     bool allow_unknown) {
  ResolvedConfig r;
  std::map<std::string, Value> attrs;
  for (const auto& [name, s] : schema) {
    const Value* given = config.IsKnown() ? config.Attribute(name) : nullptr;
    Value v = given ? *given : Value::Null(s.HostType());
    Path path = Path::Root(name);
    // Looks at the attribute itself only: a known list with an unknown element does not count as
    // unknown here.
    if (v.IsUnknown() && allow_unknown) {
      attrs.emplace(name, v);
      continue;
    }
    if (v.IsUnknown()) {
      r.diagnostics.push_back(ErrorDiagnostic(
          "Provider configuration not known",
          fmt::format("The value of \"{}\" is not known yet; the provider needs it to be "
                      "known when it is configured.",
                      name),
          path));
      // Null stands in for the unknown value so that the remaining attributes can still be checked
      // in the same run.
      v = Value::Null(s.HostType());
    } else if (v.IsNull() && s.HasDefault()) {
      // A default that fails or stays nil is reported by the validation below.
      auto d = s.ResolveDefault();
      if (d.ok() && !d->IsNil()) v = NewValue(s, *d);
    } else if (v.IsNull() && s.required) {
      // No variable is named, since this branch is reached only without a default. The validation
      // below stays silent on such an attribute, so it is reported once.
      r.diagnostics.push_back(MissingRequired(path));
    }
    attrs.emplace(name, SettleValue(s, v));
  }
  r.config = Value::Object(std::move(attrs));
  // Runs on the resolved values, not on the given ones, so defaults face the same validators as
  // written configuration.
  auto checks = ValidateConfig(schema, r.config);
  r.diagnostics.insert(r.diagnostics.end(), checks.begin(), checks.end());
  return r;
}

}  // namespace schema
