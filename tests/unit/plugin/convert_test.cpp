/*
 * Checks how provider schemas and diagnostics are turned into tfplugin5 protobuf messages. Each
 * test builds the schema-side value, converts it into an empty message with ToProto or
 * AppendDiagnostics, and compares the fields. Elements are looked up by index, so the conversion
 * must also keep their order.
 */
#include "plugin/convert.h"

#include <gtest/gtest.h>

namespace {

using schema::Type;

TEST(ConvertSchema, EmitsTypesAsJSONFlagsAndEveryBlock) {
  auto inner = std::make_shared<schema::Block>();
  // The flags after the description are positional: required, optional, computed, sensitive. Here
  // v is required; below, id is only computed and tags is everything but required.
  inner->attributes = {{"v", Type::Number(), "", true}};
  schema::ProtocolSchema s;
  s.version = 3;
  s.block.attributes = {
      {"id", Type::String(), "the id", false, false, true},
      {"tags", Type::Map(Type::List(Type::Bool())), "", false, true, true, true},
      {"any", Type::Dynamic(), "", true},
  };
  s.block.block_types = {{"single", inner, schema::NestedBlock::Nesting::kSingle, 1, 1},
                         {"set", inner, schema::NestedBlock::Nesting::kSet, 0, 5},
                         {"map", nullptr, schema::NestedBlock::Nesting::kMap}};

  tfplugin5::Schema out;
  plugin::ToProto(s, &out);

  EXPECT_EQ(out.version(), 3);
  ASSERT_TRUE(out.has_block());
  ASSERT_EQ(out.block().attributes_size(), 3);
  const auto& id = out.block().attributes(0);
  EXPECT_EQ(id.name(), "id");
  // A type travels as JSON text, so the quotes belong to the value. Compound types nest as arrays:
  // a map of lists of bool is ["map",["list","bool"]].
  EXPECT_EQ(id.type(), "\"string\"");
  EXPECT_EQ(id.description(), "the id");
  EXPECT_TRUE(id.computed());
  EXPECT_FALSE(id.optional() || id.required() || id.sensitive());
  const auto& tags = out.block().attributes(1);
  EXPECT_EQ(tags.type(), R"(["map",["list","bool"]])");
  EXPECT_TRUE(tags.optional() && tags.computed() && tags.sensitive());
  EXPECT_EQ(out.block().attributes(2).type(), "\"dynamic\"");

  ASSERT_EQ(out.block().block_types_size(), 3);
  const auto& single = out.block().block_types(0);
  EXPECT_EQ(single.nesting(), tfplugin5::Schema::NestedBlock::SINGLE);
  EXPECT_EQ(single.min_items(), 1);
  EXPECT_EQ(single.max_items(), 1);
  EXPECT_EQ(single.block().attributes(0).type(), "\"number\"");
  EXPECT_EQ(out.block().block_types(1).nesting(), tfplugin5::Schema::NestedBlock::SET);
  EXPECT_EQ(out.block().block_types(1).max_items(), 5);
  const auto& map = out.block().block_types(2);
  EXPECT_EQ(map.nesting(), tfplugin5::Schema::NestedBlock::MAP);
  // The map entry was given a null block, yet the message must still carry a block, if an empty
  // one.
  EXPECT_TRUE(map.has_block());
}

TEST(ConvertSchema, EmptySchemaStillHasABlock) {
  tfplugin5::Schema out;
  plugin::ToProto(schema::ProtocolSchema{}, &out);
  EXPECT_TRUE(out.has_block());
}

TEST(ConvertDiagnostics, MapsSeverityTextAndPath) {
  // The first path reads rule[2].labels["k"] and yields four steps. An index and a map key go to
  // different fields, element_key_int and element_key_string.
  schema::Diagnostics in = {
      schema::ErrorDiagnostic("bad", "very bad",
                              schema::Path::Root("rule").Index(2).Attr("labels").Key("k")),
      schema::WarningDiagnostic("meh"),
      schema::ErrorDiagnostic("root", "", schema::Path()),
  };
  google::protobuf::RepeatedPtrField<tfplugin5::Diagnostic> out;
  plugin::AppendDiagnostics(in, &out);

  ASSERT_EQ(out.size(), 3);
  EXPECT_EQ(out[0].severity(), tfplugin5::Diagnostic::ERROR);
  EXPECT_EQ(out[0].summary(), "bad");
  EXPECT_EQ(out[0].detail(), "very bad");
  const auto& steps = out[0].attribute().steps();
  ASSERT_EQ(steps.size(), 4);
  EXPECT_EQ(steps[0].attribute_name(), "rule");
  EXPECT_EQ(steps[1].element_key_int(), 2);
  EXPECT_EQ(steps[2].attribute_name(), "labels");
  EXPECT_EQ(steps[3].element_key_string(), "k");
  EXPECT_EQ(out[1].severity(), tfplugin5::Diagnostic::WARNING);
  // No path and an empty path are treated alike: the attribute field stays unset instead of
  // holding zero steps.
  EXPECT_FALSE(out[1].has_attribute());
  EXPECT_FALSE(out[2].has_attribute());
}

}  // namespace
