/*
 * Fills tfplugin5 messages owned by the caller from the provider's schemas, function signatures,
 * paths and diagnostics. Repeated fields are appended to, in input order, so whatever the output
 * already holds stays. Types are sent as the JSON text of ToJSON. Element keys and diagnostic
 * texts go through ValidUTF8, since a protobuf string field must hold valid UTF-8; schema names
 * and descriptions are copied unchanged.
 */
#include "plugin/convert.h"

#include "base/secrets.h"
#include "plugin/wire/valid_utf8.h"

namespace plugin {

namespace {

tfplugin5::Schema::NestedBlock::NestingMode toProto(schema::NestedBlock::Nesting nesting) {
  using Mode = tfplugin5::Schema::NestedBlock;
  switch (nesting) {
    case schema::NestedBlock::Nesting::kSingle:
      return Mode::SINGLE;
    case schema::NestedBlock::Nesting::kList:
      return Mode::LIST;
    case schema::NestedBlock::Nesting::kSet:
      return Mode::SET;
    case schema::NestedBlock::Nesting::kMap:
      return Mode::MAP;
  }
  // Reached only by a value that matches none of the cases above.
  return Mode::INVALID;
}

void toProto(const schema::BlockAttribute& in, tfplugin5::Schema::Attribute* out) {
  out->set_name(in.name);
  out->set_type(in.type.ToJSON());
  out->set_description(in.description);
  out->set_description_kind(tfplugin5::PLAIN);
  out->set_required(in.required);
  out->set_optional(in.optional);
  out->set_computed(in.computed);
  out->set_sensitive(in.sensitive);
}

}  // namespace

void ToProto(const schema::Block& in, tfplugin5::Schema::Block* out) {
  out->set_description(in.description);
  out->set_description_kind(tfplugin5::PLAIN);
  for (const auto& a : in.attributes) toProto(a, out->add_attributes());
  for (const auto& nb : in.block_types) {
    auto* pb = out->add_block_types();
    pb->set_type_name(nb.type_name);
    pb->set_nesting(toProto(nb.nesting));
    pb->set_min_items(nb.min_items);
    pb->set_max_items(nb.max_items);
    if (nb.block) {
      // Recurses once per nesting level, so the depth follows the schema's own.
      ToProto(*nb.block, pb->mutable_block());
    } else {
      // Calling the mutable accessor marks the field as present, so a nested block without content
      // is sent as an empty block, not as a missing one.
      pb->mutable_block();
    }
  }
}

void ToProto(const schema::ProtocolSchema& in, tfplugin5::Schema* out) {
  out->set_version(in.version);
  ToProto(in.block, out->mutable_block());
}

void ToProto(const schema::FunctionSignature& in, tfplugin5::Function* out) {
  for (const auto& p : in.parameters) {
    auto* pp = out->add_parameters();
    pp->set_name(p.name);
    pp->set_type(p.type.ToJSON());
    pp->set_description(p.description);
    pp->set_description_kind(tfplugin5::PLAIN);
  }
  out->mutable_return_()->set_type(in.return_type.ToJSON());
  out->set_summary(in.summary);
  out->set_description(in.description);
  out->set_description_kind(tfplugin5::PLAIN);
}

// Each step sets one selector: attribute "a" followed by integer key 2 gives two steps, the first
// with attribute_name "a", the second with element_key_int 2.
void ToProto(const schema::Path& in, tfplugin5::AttributePath* out) {
  for (const auto& step : in.steps()) {
    auto* ps = out->add_steps();
    switch (step.kind) {
      case schema::PathStep::Kind::kAttribute:
        ps->set_attribute_name(step.name);
        break;
      case schema::PathStep::Kind::kElementKeyString:
        ps->set_element_key_string(wire::ValidUTF8(step.name));
        break;
      case schema::PathStep::Kind::kElementKeyInt:
        ps->set_element_key_int(step.index);
        break;
    }
  }
}

void AppendDiagnostics(const schema::Diagnostics& in,
                       google::protobuf::RepeatedPtrField<tfplugin5::Diagnostic>* out) {
  for (const auto& d : in) {
    auto* pd = out->Add();
    // Anything other than a warning is sent as an error.
    pd->set_severity(d.severity == schema::Severity::kWarning ? tfplugin5::Diagnostic::WARNING
                                                              : tfplugin5::Diagnostic::ERROR);
    // Masking runs first, on the text as the diagnostic holds it, before ValidUTF8 can change any
    // bytes.
    pd->set_summary(wire::ValidUTF8(base::Masked(d.summary)));
    pd->set_detail(wire::ValidUTF8(base::Masked(d.detail)));
    // An absent path and an empty one are treated alike: the attribute field stays unset, and the
    // diagnostic points at no attribute.
    if (d.attribute && !d.attribute->empty()) ToProto(*d.attribute, pd->mutable_attribute());
  }
}

}  // namespace plugin
