/*
 * Puts the earlier form back where a fresh value differs from it in form alone, rebuilding the
 * object only when something was replaced.
 */
#include "schema/framework/same_in_form.h"

#include <map>
#include <string>

namespace schema {

Value KeepForm(const SchemaMap& schema, const Value& kept, const Value& fresh) {
  if (!kept.IsKnown() || !fresh.IsKnown()) return fresh;
  std::map<std::string, Value> attrs = fresh.Entries();
  // Refers to the original objects, so replacements made in `attrs` do not affect how later
  // attributes are compared.
  const FormContext context{kept, fresh};
  bool changed = false;
  for (const auto& [name, s] : schema) {
    if (!s.same_in_form) continue;
    const Value* a = kept.Attribute(name);
    auto b = attrs.find(name);
    if (a == nullptr || b == attrs.end() || *a == b->second) continue;
    if (!a->IsWhollyKnown() || !b->second.IsWhollyKnown()) continue;
    if (a->IsNull() || b->second.IsNull()) continue;
    if (!s.same_in_form(*a, b->second, context)) continue;
    b->second = *a;
    changed = true;
  }
  return changed ? Value::Object(std::move(attrs)) : fresh;
}

}  // namespace schema
