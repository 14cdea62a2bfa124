// A record set from the service goes through the directional pool's read-back into the host's
// attributes. The read never crashes, the state it writes has the schema's type, and a state it
// accepted builds a record set again with one record per distinct host.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "base/log.h"
#include "kestovar/resources/resource_kestovar_dirpool.h"
#include "ksvrsdk/json_codec.h"
#include "ksvrsdk/rrset.h"
#include "schema/framework/convert.h"
#include "schema/host/value.h"

namespace {

const schema::SchemaMap& dirSchema() {
  static const schema::SchemaMap s = [] {
    schema::SchemaMap m = kestovar::resourceKestovarDirpool().schema;
    m.emplace("id", schema::Schema{.type = schema::ValueType::kString, .computed = true});
    return m;
  }();
  return s;
}

// A configured pool as the host hands it to a read: one record, every other attribute unset.
schema::Value priorState() {
  std::map<std::string, schema::Value> attrs;
  for (const auto& [name, s] : dirSchema()) {
    attrs.emplace(name, schema::SettleValue(s, schema::Value::Null(s.HostType())));
  }
  attrs["zone"] = schema::Value::String("zone1.");
  attrs["name"] = schema::Value::String("dir1");
  attrs["type"] = schema::Value::String("A");
  attrs["id"] = schema::Value::String("dir1.zone1.");
  return schema::Value::Object(std::move(attrs));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The set hashes log a line per element; the fuzzer has no use for them.
  static const bool quiet = (base::SetLogSink([](std::string_view) {}), true);
  (void)quiet;
  std::string_view body(reinterpret_cast<const char*>(data), size);
  auto value = ksvrsdk::DecodeOneJSONValue(body);
  if (!value.ok()) return 0;
  auto rrset = ksvrsdk::RRSet::FromJSON(*value);
  if (!rrset.ok()) return 0;

  auto schema = std::make_shared<const schema::SchemaMap>(dirSchema());
  schema::ResourceData d(schema, priorState());
  if (!kestovar::populateResourceFromDirpool(d, *rrset).ok()) return 0;
  schema::Value state = d.State();
  if (state.type() != schema::ObjectType(*schema)) std::abort();

  schema::ResourceData again(schema, state);
  auto rebuilt = kestovar::makeDirpoolRRSetResource(again);
  if (!rebuilt.ok()) std::abort();
  const auto hosts = rrset->RData.value_or(std::vector<std::string>{});
  const size_t infos = ksvrsdk::GetDirPoolProfile(rrset->Profile)->RDataInfo.size();
  const std::set<std::string> distinct(hosts.begin(), hosts.begin() + infos);
  if (rebuilt->RData->size() != distinct.size() ||
      rebuilt->Profile["rdataInfo"].size() != distinct.size()) {
    std::abort();
  }
  return 0;
}
