// Resource data of the pool types built the way the host hands it over (configuration planned
// with its defaults), and a client over a scripted service that answers one listing.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ksvrsdk/profile.h"
#include "schema/framework/convert.h"
#include "schema/framework/plan.h"
#include "schema/framework/resource_data.h"
#include "support/schema_values.h"
#include "unit/ksvrsdk/fake_service.h"

namespace kestovar::testing {

using schema::SchemaMap;
using schema::Value;

using testsupport::Int;
using testsupport::Obj;
using testsupport::Str;
inline Value Bool(bool b) { return Value::Bool(b); }

inline Value StringSet(const std::vector<std::string>& items) {
  std::vector<Value> values;
  for (const auto& s : items) values.push_back(Str(s));
  return Value::Set(schema::Type::String(), std::move(values));
}

// The schema of a nested block.
inline const SchemaMap& Inner(const SchemaMap& s, const std::string& name) {
  return s.at(name).elem.resource->schema;
}

inline Value BlockList(const SchemaMap& block, std::vector<std::map<std::string, Value>> blocks) {
  std::vector<Value> values;
  for (auto& b : blocks) values.push_back(Obj(block, std::move(b)));
  return Value::List(schema::ObjectType(block), std::move(values));
}

inline Value BlockSet(const SchemaMap& block, std::vector<std::map<std::string, Value>> blocks) {
  std::vector<Value> values;
  for (auto& b : blocks) values.push_back(Obj(block, std::move(b)));
  return Value::Set(schema::ObjectType(block), std::move(values));
}

// The resource data of a create: `config` planned with the schema's defaults.
inline schema::ResourceData Planned(const SchemaMap& schema,
                                    const std::map<std::string, Value>& config) {
  schema::Diagnostics diags;
  Value planned = schema::PlanObject(schema, Obj(schema, config), Value(), diags);
  EXPECT_TRUE(diags.empty());
  return schema::ResourceData(std::make_shared<const SchemaMap>(schema), planned);
}

inline std::string ListingOf(const std::vector<nlohmann::json>& rrsets) {
  return nlohmann::json{
      {"zoneName", "zone1."},
      {"rrsets", rrsets},
      {"queryInfo", nlohmann::json::object()},
      {"resultInfo",
       {{"totalCount", rrsets.size()}, {"offset", 0}, {"returnedCount", rrsets.size()}}}}
      .dump();
}

inline std::string TCContext() { return std::string(ksvrsdk::ProfileSchemaTCPool); }
inline std::string RDContext() { return std::string(ksvrsdk::ProfileSchemaRDPool); }

// Every service request gets `status` and `body`; Meta() is the provider's configured value.
class PoolReadTest : public ksvrsdk::testing::FakeServiceTest {
 protected:
  void Answer(int status, std::string body) {
    Start([status, body](const ksvrsdk::HTTPRequest&) {
      return ksvrsdk::testing::Answer(status, body);
    });
    shared_ = std::shared_ptr<ksvrsdk::Client>(std::move(client_));
  }
  // A service without the record set: reads get "not found", changes `status` and `body`.
  void AnswerChange(int status, std::string body) {
    Start([status, body](const ksvrsdk::HTTPRequest& r) {
      if (r.method == "GET") {
        return ksvrsdk::testing::Answer(
            404, R"([{"errorCode":70002,"errorMessage":"Data not found."}])");
      }
      return ksvrsdk::testing::Answer(status, body);
    });
    shared_ = std::shared_ptr<ksvrsdk::Client>(std::move(client_));
  }
  schema::Meta Meta() const { return schema::Meta(shared_); }

 private:
  std::shared_ptr<ksvrsdk::Client> shared_;
};

}  // namespace kestovar::testing
