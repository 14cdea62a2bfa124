/*
 * Feeds sequences of configurations to a SharedRecordSets registry and checks which of them it
 * reports. The registry remembers which resource type first named a record set, so the order of
 * notes within a case decides the outcome. Repeats by the same type are accepted; a different type
 * naming the same set gets an error.
 */
#include "kestovar/records/shared_record_sets.h"

#include <gtest/gtest.h>

namespace kestovar {
namespace {

using schema::Value;

struct Noted {
  std::string type_name;
  std::string zone;
  std::string name;
  std::string type;  // "?": unknown
};

Value configOf(const Noted& n) {
  // An unknown type leaves the key incomplete, so the registry can't tell whether two notes
  // collide and must stay silent.
  const Value type = n.type == "?" ? Value::Unknown(schema::Type::String()) : Value::String(n.type);
  return Value::Object(
      {{"zone", Value::String(n.zone)}, {"name", Value::String(n.name)}, {"type", type}});
}

TEST(SharedRecordSets, TheSecondTypeToNameAKeyFails) {
  struct Case {
    std::string name;
    std::vector<Noted> notes;
    std::vector<bool> errors;  // per note
  };
  // Keys compare in normal form: zone "Example.COM" with name "example.com." and type "txt" is the
  // same set as zone "example.com." with "@" and "TXT".
  const std::vector<Case> cases = {
      {"values of one record set",
       {{"kestovar_record_value", "example.com.", "@", "TXT"},
        {"kestovar_record_value", "example.com.", "@", "TXT"}},
       {false, false}},
      {"a record set whole, then a value of it in another form",
       {{"kestovar_record", "example.com.", "@", "TXT"},
        {"kestovar_record_value", "Example.COM", "example.com.", "txt"}},
       {false, true}},
      {"a value, then the record set whole, validated twice",
       {{"kestovar_record_value", "example.com.", "www", "TXT"},
        {"kestovar_record", "example.com.", "www", "TXT"},
        {"kestovar_record", "example.com.", "www.example.com.", "TXT"}},
       {false, true, true}},
      {"another type or name",
       {{"kestovar_record", "example.com.", "www", "TXT"},
        {"kestovar_record_value", "example.com.", "www", "CAA"},
        {"kestovar_record_value", "example.com.", "mail", "TXT"}},
       {false, false, false}},
      {"a key not known yet",
       {{"kestovar_record", "example.com.", "www", "TXT"},
        {"kestovar_record_value", "example.com.", "www", "?"}},
       {false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new registry for each case, since earlier notes would otherwise claim keys that later
    // cases reuse.
    SharedRecordSets registry;
    for (size_t i = 0; i < c.notes.size(); ++i) {
      auto found = registry.Note(c.notes[i].type_name, configOf(c.notes[i]));
      // A refused note doesn't take the key over: in the case validated twice, the second and
      // third notes both fail.
      ASSERT_EQ(found.has_value(), c.errors[i]) << i;
      if (found) {
        EXPECT_NE(found->summary.find(c.notes[i].type_name + ": the record set zones/"),
                  std::string::npos)
            << found->summary;
        EXPECT_NE(found->detail.find("not both"), std::string::npos);
      }
    }
  }
}

}  // namespace
}  // namespace kestovar
