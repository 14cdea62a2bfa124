// The handle through which an operation reads and writes one resource's attributes and its
// identifier. Reads see what the operation wrote, else the values the host handed over.
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "base/result.h"
#include "schema/framework/datum.h"
#include "schema/framework/schema.h"
#include "schema/framework/set.h"
#include "schema/host/diagnostics.h"
#include "schema/host/value.h"

namespace schema {

class ResourceData {
 public:
  // Attributes come from `values` (an object of the schema's type, or null); `prior` is the
  // state before the change, for HasChange (null when there is none).
  ResourceData(std::shared_ptr<const SchemaMap> schema, Value values, Value prior = Value());

  // The value at `key` ("ttl", "rdata", "ping_probe.0.packets"), or the kind's zero value when
  // it is unset; nil for a key the schema does not have.
  Datum Get(const std::string& key) const;
  // The value and whether it is set and not the kind's zero value.
  std::pair<Datum, bool> GetOk(const std::string& key) const;

  std::string GetString(const std::string& key) const { return Get(key).AsString(); }
  int64_t GetInt(const std::string& key) const { return Get(key).AsInt(); }
  bool GetBool(const std::string& key) const { return Get(key).AsBool(); }
  Datum::List GetList(const std::string& key) const { return Get(key).AsList(); }
  Datum::Map GetMap(const std::string& key) const { return Get(key).AsMap(); }
  schema::Set GetSet(const std::string& key) const { return Get(key).AsSet(); }

  // Writes a top-level attribute; an error when the attribute does not exist or the value does
  // not fit its kind (a list is accepted for a set; nil clears the attribute). Resource code
  // writes only attributes of its own schema, with values of their kinds, so an error here is a
  // fault of that code: pass it on, so that the operation fails with it.
  [[nodiscard]] base::Status Set(const std::string& key, const Datum& value);
  // Writes each attribute in turn as Set does, up to the first error.
  [[nodiscard]] base::Status SetAll(
      std::initializer_list<std::pair<std::string, Datum>> attributes);

  // Whether the value at `key` differs between the prior state and now.
  bool HasChange(const std::string& key) const;

  // The resource identifier; empty means the object does not exist.
  const std::string& Id() const { return id_; }
  void SetId(std::string id) { id_ = std::move(id); }

  // The provider's private data of the object, which the host stores beside the state and
  // hands back on the next operation; opaque to the host.
  const std::string& Private() const { return private_; }
  void SetPrivate(std::string data) { private_ = std::move(data); }

  // A warning for the host to show with the operation's outcome.
  void AddWarning(std::string summary, std::string detail = {}) {
    warnings_.push_back(WarningDiagnostic(std::move(summary), std::move(detail)));
  }
  const Diagnostics& Warnings() const { return warnings_; }

  // The resource's state: written attributes (see DatumToValue) over the values handed in,
  // with unknowns settled to null and `id` holding the identifier. Null when the identifier
  // is empty.
  Value State() const { return StateOver(values_); }
  // The same over other values: what the operation wrote over `base`.
  Value StateOver(const Value& base) const;

 private:
  Datum lookup(const std::string& key, const Value& from, bool written) const;

  std::shared_ptr<const SchemaMap> schema_;
  Value values_;
  Value prior_;
  std::map<std::string, Datum> written_;
  std::string id_;
  std::string private_;
  Diagnostics warnings_;
};

}  // namespace schema
