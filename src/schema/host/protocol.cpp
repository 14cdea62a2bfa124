/*
 * Derives the type of a block's values from its schema, and supplies the answers of a provider
 * that does not override the optional calls for functions, moves and list resources. Those
 * defaults report the refusal as data in the response, in keeping with the rule that provider
 * methods do not throw.
 */
#include "schema/host/protocol.h"

#include <fmt/format.h>

namespace schema {

// Recurses through nested blocks and wraps each inner object by its nesting: a kList block "rule"
// with a string "port" becomes a list of objects with that one attribute. Item limits do not enter
// the type. Since emplace keeps the first entry, an attribute wins over a block of the same name.
Type Block::ImpliedType() const {
  std::map<std::string, Type> attrs;
  for (const auto& a : attributes) attrs.emplace(a.name, a.type);
  for (const auto& nb : block_types) {
    Type inner = nb.block ? nb.block->ImpliedType() : Type::Object({});
    switch (nb.nesting) {
      case NestedBlock::Nesting::kSingle:
        attrs.emplace(nb.type_name, inner);
        break;
      case NestedBlock::Nesting::kList:
        attrs.emplace(nb.type_name, Type::List(inner));
        break;
      case NestedBlock::Nesting::kSet:
        attrs.emplace(nb.type_name, Type::Set(inner));
        break;
      case NestedBlock::Nesting::kMap:
        attrs.emplace(nb.type_name, Type::Map(inner));
        break;
    }
  }
  return Type::Object(std::move(attrs));
}

CallFunctionResponse ProtocolProvider::CallFunction(const std::string& name,
                                                    const std::vector<Value>&) {
  return {Value(),
          FunctionError{fmt::format("this provider has no function \"{}\"", name), std::nullopt}};
}

MoveResourceStateResponse ProtocolProvider::MoveResourceState(
    const MoveResourceStateRequest& request) {
  MoveResourceStateResponse r;
  r.diagnostics.push_back(ErrorDiagnostic(
      "Move not supported", fmt::format("This provider cannot move {} to {}.",
                                        request.source_type_name, request.target_type_name)));
  return r;
}

namespace {

Diagnostic noListResource(const std::string& type_name) {
  return ErrorDiagnostic("Unknown list resource type",
                         fmt::format("This provider has no list resource type {}.", type_name));
}

}  // namespace

Diagnostics ProtocolProvider::ValidateListResourceConfig(const std::string& type_name,
                                                         const Value&) {
  return {noListResource(type_name)};
}

// The error travels as an event because the method returns nothing. The sink's answer is ignored,
// as no second event follows.
void ProtocolProvider::ListResource(const ListResourceRequest& request, const ListEventSink& sink) {
  ListResourceEvent event;
  event.diagnostics.push_back(noListResource(request.type_name));
  sink(event);
}

}  // namespace schema
