/*
 * Checks how the provider carries stored state from the plain record type to a pool type and back.
 * The round trip must end in the state it began with, and a table of impossible moves pins the
 * reason given for each. The fixture builds states from the provider's own schemas, so a schema
 * change reaches these tests without a second copy to update.
 */
#include "kestovar/provider/move_state.h"

#include <gtest/gtest.h>

#include "kestovar/provider/provider.h"

namespace {

using schema::Type;
using schema::Value;

class RecordSetMoves : public testing::Test {
 protected:
  Type typeOf(const std::string& name) {
    return provider->GetSchema().resource_schemas.at(name).block.ImpliedType();
  }
  // The record type stores ttl as text, which lets a case hold "soon" where a number is expected;
  // the pool types hold it as an integer.
  Value record(const std::string& type, const std::string& ttl) {
    return schema::ObjectOf(typeOf("kestovar_record"),
                            {{"id", Value::String("www.example.com.")},
                             {"zone", Value::String("example.com.")},
                             {"name", Value::String("www")},
                             {"type", Value::String(type)},
                             {"ttl", Value::String(ttl)},
                             {"hostname", Value::String("www.example.com.")},
                             {"rdata", Value::Set(Type::String(), {Value::String("192.0.2.1")})}});
  }
  schema::MoveResourceStateResponse move(
      const std::string& from, const Value& state, const std::string& to,
      const std::string& address = "registry.terraform.io/kestovar/kestovar") {
    return provider->MoveResourceState({address, from, 0, state, to});
  }

  std::shared_ptr<schema::Provider> provider = kestovar::Provider();
};

TEST_F(RecordSetMoves, KeepTheRecordSetAndMarkItForRewriting) {
  for (const char* pool : {"kestovar_tcpool", "kestovar_rdpool", "kestovar_dirpool"}) {
    SCOPED_TRACE(pool);
    auto to_pool = move("kestovar_record", record("A", "300"), pool);
    ASSERT_FALSE(schema::HasError(to_pool.diagnostics)) << to_pool.diagnostics[0].summary;
    const Value& s = to_pool.target_state;
    EXPECT_EQ(s.type(), typeOf(pool));
    EXPECT_EQ(*s.Attribute("id"), Value::String("www.example.com."));
    EXPECT_EQ(*s.Attribute("ttl"), Value::Int(300));
    ASSERT_EQ(s.Attribute("rdata")->Elements().size(), 1u);
    const Value& first = s.Attribute("rdata")->Elements()[0];
    // The pool types differ in how they hold rdata: some as objects with a "host", others as plain
    // strings. Both must carry the same address.
    EXPECT_EQ(first.type().kind() == schema::TypeKind::kObject ? *first.Attribute("host") : first,
              Value::String("192.0.2.1"));
    // The mark for rewriting travels in the private data, not in the state itself.
    EXPECT_TRUE(schema::IsMoved(to_pool.target_private));

    auto back = move(pool, s, "kestovar_record");
    ASSERT_FALSE(schema::HasError(back.diagnostics)) << back.diagnostics[0].detail;
    // Equality with the whole starting state shows that ttl is text again and that no pool
    // attribute is left behind.
    EXPECT_EQ(back.target_state, record("A", "300"));
  }
}

TEST_F(RecordSetMoves, MovesThatCannotWorkSayWhy) {
  struct Case {
    std::string from;
    Value state;
    std::string to;
    std::string address;
    std::string detail;
  };
  // Each row has one obstacle: a record type the pool does not take, a ttl that is no number, a
  // foreign provider address, or a target type with no move from records.
  const Case cases[] = {
      {"kestovar_record", record("AAAA", "300"), "kestovar_rdpool",
       "registry.terraform.io/kestovar/kestovar", "holds \"AAAA\" records"},
      {"kestovar_record", record("A", "soon"), "kestovar_dirpool",
       "registry.terraform.io/kestovar/kestovar", "the stored ttl \"soon\" is not a whole number"},
      {"kestovar_record", record("A", "300"), "kestovar_tcpool", "registry.terraform.io/other/dns",
       "belongs to the provider registry.terraform.io/other/dns"},
      {"kestovar_record", record("A", "300"), "kestovar_probe_ping",
       "registry.terraform.io/kestovar/kestovar",
       "cannot move kestovar_record to kestovar_probe_ping"},
  };
  for (const auto& c : cases) {
    auto r = move(c.from, c.state, c.to, c.address);
    ASSERT_TRUE(schema::HasError(r.diagnostics)) << c.to;
    EXPECT_NE(r.diagnostics[0].detail.find(c.detail), std::string::npos) << r.diagnostics[0].detail;
  }
  // The counterpart of the first refused row: "AAAA" is refused by kestovar_rdpool but accepted
  // here.
  auto dirpool = move("kestovar_record", record("AAAA", "300"), "kestovar_dirpool");
  EXPECT_FALSE(schema::HasError(dirpool.diagnostics));
  EXPECT_EQ(*dirpool.target_state.Attribute("type"), Value::String("AAAA"));
}

}  // namespace
