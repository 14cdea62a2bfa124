/*
 * Walks the schema and puts the value from `kept` back wherever same_in_form accepts the pair;
 * when that never happens, `fresh` is returned without its entries being copied.
 */
#include "schema/framework/same_in_form.h"

#include <map>
#include <optional>
#include <string>

namespace schema {

Value KeepForm(const SchemaMap& schema, const Value& kept, const Value& fresh) {
  if (!kept.IsKnown() || !fresh.IsKnown()) return fresh;
  const FormContext context{kept, fresh};
  // Copied at the first attribute that keeps its old form.
  std::optional<std::map<std::string, Value>> attrs;
  for (const auto& [name, s] : schema) {
    if (!s.same_in_form) continue;
    const Value* a = kept.Attribute(name);
    const Value* b = fresh.Attribute(name);
    if (a == nullptr || b == nullptr || *a == *b) continue;
    if (!a->IsWhollyKnown() || !b->IsWhollyKnown()) continue;
    // With the check above, same_in_form gets only wholly known, non-null values, though siblings
    // in the context may be neither.
    if (a->IsNull() || b->IsNull()) continue;
    if (!s.same_in_form(*a, *b, context)) continue;
    if (!attrs) attrs = fresh.Entries();
    (*attrs)[name] = *a;
  }
  return attrs ? Value::ObjectOf(fresh.type(), std::move(*attrs)) : fresh;
}

}  // namespace schema
