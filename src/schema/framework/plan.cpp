/*
 * Computes the planned state by walking schema, configuration and prior state side by side, then
 * finds the paths that call for a replacement. PlanObject starts a mutual recursion: planObjectAt
 * plans each attribute through planValue, which hands nested blocks to planBlocks, which pairs
 * configured elements with prior ones and calls planObjectAt again. Problems are appended to the
 * caller's diagnostics and planning goes on. RequiresReplace is a separate walk that takes the
 * finished plan as its input.
 */
#include "schema/framework/plan.h"

#include <algorithm>
#include <set>
#include <string>

#include "schema/framework/convert.h"
#include "schema/framework/resource.h"

namespace schema {
namespace {

// The attribute `name` below `parent`; its path is made only when it is needed.
Value planValue(const Schema& s, const Value& config, const Value& prior, bool has_prior,
                const Path& parent, const std::string& name, Diagnostics& diags);

// `has_prior` tells a missing prior object from a null attribute in an existing one. A computed
// attribute that was null in an existing object stays null; with no prior object it becomes
// unknown.
Value planObjectAt(const SchemaMap& schema, const Value& config, const Value& prior, bool has_prior,
                   const Path& path, Diagnostics& diags) {
  std::map<std::string, Value> attrs;
  AttributeCursor configured(config);
  // Both arms of the conditional below are const lvalues of one type, so choosing between them
  // copies no Value.
  static const Value kNoPrior;
  AttributeCursor before(has_prior ? prior : kNoPrior);
  for (const auto& [name, s] : schema) {
    const Value* c = configured.Next(name);
    const Value* p = before.Next(name);
    Type type = s.HostType();
    attrs.emplace_hint(attrs.end(), name,
                       planValue(s, c ? *c : Value::Null(type), p ? *p : Value::Null(type),
                                 has_prior, path, name, diags));
  }
  return Value::ObjectOf(config.type(), std::move(attrs));
}

Value planBlocks(const Schema& s, const Value& config, const Value& prior, const Path& path,
                 Diagnostics& diags) {
  // An unknown collection has no elements to plan and passes through whole. A null one goes on and
  // comes out empty.
  if (config.IsUnknown()) return config;
  const SchemaMap& inner = s.elem.resource->schema;
  const Type type = s.HostType();
  const Type& element = type.element();
  const auto& prior_elements = prior.IsKnown() ? prior.Elements() : std::vector<Value>{};
  std::vector<Value> planned;
  const auto& elements = config.IsKnown() ? config.Elements() : std::vector<Value>{};
  if (s.type == ValueType::kList) {
    for (size_t i = 0; i < elements.size(); ++i) {
      const Value& ce = elements[i];
      // Unknown and null elements keep their place, so later elements still match the prior
      // element of the same index.
      if (!ce.IsKnown()) {
        planned.push_back(ce);
        continue;
      }
      // With two prior elements and three configured ones, index 2 has no partner, so its unset
      // computed attributes become unknown.
      bool matched = i < prior_elements.size() && prior_elements[i].IsKnown();
      planned.push_back(planObjectAt(inner, ce, matched ? prior_elements[i] : Value::Null(element),
                                     matched, path.Index(static_cast<int64_t>(i)), diags));
    }
    return Value::Sequence(type, std::move(planned));
  }
  Set codes(s.set);
  // The pointers lead into prior_elements, which must outlive this map.
  std::map<std::string, const Value*> prior_by_code;  // the first prior element of each code
  for (const auto& pe : prior_elements) {
    if (pe.IsKnown()) prior_by_code.emplace(codes.Code(Datum(ObjectToDatum(inner, pe))), &pe);
  }
  std::set<std::string> planned_codes;
  for (const auto& ce : elements) {
    if (!ce.IsKnown()) {
      planned.push_back(ce);
      continue;
    }
    // The element's code with its defaults in place decides which prior element it continues;
    // a later element with the code of an earlier one is the same element, so it is dropped
    // as the set the operations see drops it.
    Diagnostics ignored;
    // This trial plan's diagnostics are thrown away because the element is planned again below,
    // and a default that fails would otherwise be reported twice.
    Value fresh = planObjectAt(inner, ce, Value::Null(element), false, path, ignored);
    const Value* match = nullptr;
    // An element with an unknown part has no settled code yet, so it is neither dropped as a
    // duplicate nor matched with a prior element.
    if (fresh.IsWhollyKnown()) {
      std::string code = codes.Code(Datum(ObjectToDatum(inner, fresh)));
      if (!planned_codes.insert(code).second) continue;
      auto it = prior_by_code.find(code);
      if (it != prior_by_code.end()) match = it->second;
    }
    planned.push_back(match ? planObjectAt(inner, ce, *match, true, path, diags)
                            : planObjectAt(inner, ce, Value::Null(element), false, path, diags));
  }
  return Value::Sequence(type, std::move(planned));
}

// The order of the tests is the precedence: computed-only attributes ignore the configuration,
// then a configured value wins, then the default, then the prior value or unknown.
Value planValue(const Schema& s, const Value& config, const Value& prior, bool has_prior,
                const Path& parent, const std::string& name, Diagnostics& diags) {
  if (s.IsBlock()) return planBlocks(s, config, prior, parent.Attr(name), diags);
  Type type = s.HostType();
  bool computed_only = s.computed && !s.optional;
  if (computed_only) return has_prior ? prior : Value::Unknown(type);
  if (!config.IsNull()) return config;
  if (s.HasDefault()) {
    auto d = s.ResolveDefault();
    if (!d.ok()) {
      // After a default fails, or resolves to nil, control falls through, so the attribute is
      // planned as if it had no default.
      diags.push_back(
          ErrorDiagnostic("Invalid default value", d.error().message(), parent.Attr(name)));
    } else if (!d->IsNil()) {
      // NewValue has no null base to turn a zero into null, so a default of false is planned as
      // false.
      return NewValue(s, *d);
    }
  }
  if (s.computed) return has_prior ? prior : Value::Unknown(type);
  return config;
}

bool hasForceNew(const SchemaMap& schema) {
  return std::any_of(schema.begin(), schema.end(), [](const auto& kv) {
    const Schema& s = kv.second;
    return s.force_new || (s.IsBlock() && hasForceNew(s.elem.resource->schema));
  });
}

// A set element reduced to what decides a replacement.
Value forceNewPart(const SchemaMap& schema, const Value& element) {
  // Dropping the other attributes means that a change to one that can be updated in place leaves
  // the reduced elements equal.
  std::map<std::string, Value> attrs;
  for (const auto& [name, s] : schema) {
    if (!s.force_new && !(s.IsBlock() && hasForceNew(s.elem.resource->schema))) continue;
    const Value* v = element.IsKnown() ? element.Attribute(name) : nullptr;
    attrs.emplace(name, v ? *v : Value::Null(s.HostType()));
  }
  return Value::Object(std::move(attrs));
}

// Plain attributes are listed whether or not their value changed; only set blocks compare prior
// with planned. With `all`, a block is listed whole and not descended into.
void collectReplace(const SchemaMap& schema, const Value& prior, const Value& planned, bool all,
                    const Path& path, std::vector<Path>& out) {
  for (const auto& [name, s] : schema) {
    Path p = path.Attr(name);
    if (!s.IsBlock()) {
      if (s.force_new || (all && !(s.computed && !s.optional))) out.push_back(p);
      continue;
    }
    const SchemaMap& inner = s.elem.resource->schema;
    const Value* pv = prior.IsKnown() ? prior.Attribute(name) : nullptr;
    const Value* nv = planned.IsKnown() ? planned.Attribute(name) : nullptr;
    const auto& pe = pv && pv->IsKnown() ? pv->Elements() : std::vector<Value>{};
    const auto& ne = nv && nv->IsKnown() ? nv->Elements() : std::vector<Value>{};
    if (all) {
      out.push_back(p);
    } else if (s.type == ValueType::kList) {
      Value none = Value::Null(ObjectType(inner));
      // Running to the longer length covers added and removed blocks: three prior elements and one
      // planned give indexes 0 to 2.
      for (size_t i = 0; i < std::max(pe.size(), ne.size()); ++i) {
        collectReplace(inner, i < pe.size() ? pe[i] : none, i < ne.size() ? ne[i] : none, false,
                       p.Index(static_cast<int64_t>(i)), out);
      }
    } else if (hasForceNew(inner)) {
      std::vector<Value> a, b;
      for (const auto& e : pe) a.push_back(forceNewPart(inner, e));
      for (const auto& e : ne) b.push_back(forceNewPart(inner, e));
      // Both sets need one element type, so it comes from whichever side has an element; with both
      // empty, an empty object type serves.
      Type t = a.empty() ? (b.empty() ? Type::Object({}) : b[0].type()) : a[0].type();
      // Comparing as sets keeps a mere change of order from forcing a replacement.
      if (Value::Set(t, a) != Value::Set(t, b)) out.push_back(p);
    }
  }
}

}  // namespace

Value PlanObject(const SchemaMap& schema, const Value& config, const Value& prior,
                 Diagnostics& diags) {
  return planObjectAt(schema, config, prior, prior.IsKnown(), Path(), diags);
}

std::vector<Path> RequiresReplace(const SchemaMap& schema, const Value& prior, const Value& planned,
                                  bool all) {
  std::vector<Path> out;
  collectReplace(schema, prior, planned, all, Path(), out);
  return out;
}

}  // namespace schema
