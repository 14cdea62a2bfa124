/*
 * Answers the host's calls: each one looks up the type by name, checks that the provider is ready
 * where that matters, runs the functions registered for the type and packs their outcome into a
 * response. Schema and validation calls work before Configure; reading, applying, importing and
 * listing need the Meta that a successful Configure stores. The mutex `mu_` guards that Meta and
 * the configured and stopped flags. Failures and exceptions become diagnostics, mostly through
 * guarded and runOperation. Private data travels with an object from plan to apply to read, and
 * also carries the mark of a moved object.
 */
#include "schema/framework/provider.h"

#include <fmt/format.h>

#include <exception>

#include "schema/framework/block.h"
#include "schema/framework/config_check.h"
#include "schema/framework/convert.h"
#include "schema/framework/plan.h"
#include "schema/framework/same_in_form.h"

namespace schema {
namespace {

// This overload and the template below let guarded serve both answers that are a plain Diagnostics
// list and responses with a `diagnostics` member. For a Diagnostics argument the non-template is
// preferred.
Diagnostics& diagnosticsOf(Diagnostics& d) { return d; }
template <class R>
Diagnostics& diagnosticsOf(R& r) {
  return r.diagnostics;
}

// Runs `f`, turning anything it throws into an error diagnostic of an otherwise empty answer.
template <class R, class F>
R guarded(F&& f) {
  // The text is copied into a string because what() points into the exception, which is gone once
  // its handler ends.
  std::string what;
  try {
    return f();
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
    what = "unknown exception";
  }
  // Anything `f` had filled in is lost here, so work whose partial result matters has to catch its
  // own exceptions, as runOperation does.
  R r{};
  diagnosticsOf(r).push_back(ErrorDiagnostic("Internal error in the provider", what));
  return r;
}

Diagnostic unknownResourceType(const std::string& type_name) {
  return ErrorDiagnostic("Unknown resource type",
                         fmt::format("This provider has no resource type {}.", type_name));
}

Diagnostic unknownDataSource(const std::string& type_name) {
  return ErrorDiagnostic("Unknown data source",
                         fmt::format("This provider has no data source {}.", type_name));
}

// The status message becomes the summary, and `detail`, when set, supplies the longer text. An ok
// status adds nothing.
void addError(Diagnostics& diags, const base::Status& status, const ErrorDetailFunc& detail) {
  if (status.ok()) return;
  diags.push_back(
      ErrorDiagnostic(status.error().message(), detail ? detail(status.error()) : std::string()));
}

// Runs a create or update; what it throws counts as its failure, so that the answer still
// carries what it wrote before (a new object's identifier above all).
bool runOperation(const CrudFunc& fn, ResourceData& data, const Meta& meta, Diagnostics& diags,
                  const ErrorDetailFunc& detail) {
  std::string what;
  try {
    auto status = fn(data, meta);
    // Warnings are added before the status is looked at, so a failed operation reports them too,
    // ahead of its error. If `fn` throws, this line is not reached.
    diags.insert(diags.end(), data.Warnings().begin(), data.Warnings().end());
    addError(diags, status, detail);
    return status.ok();
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
    what = "unknown exception";
  }
  diags.push_back(ErrorDiagnostic("Internal error in the provider", what));
  return false;
}

// A data source's configuration with its computed attributes that the configuration leaves null
// made unknown: the read writes them, and a zero it writes (false, 0, "") is a value it found.
Value withComputedUnknown(const SchemaMap& schema, const Value& config) {
  if (!config.IsKnown()) return config;
  // Works on a copy of the attributes. One that is both optional and computed keeps a configured
  // value, as only nulls are replaced.
  std::map<std::string, Value> attrs = config.Entries();
  for (const auto& [name, s] : schema) {
    auto it = attrs.find(name);
    if (s.computed && it != attrs.end() && it->second.IsNull()) {
      it->second = Value::Unknown(s.HostType());
    }
  }
  return Value::Object(std::move(attrs));
}

// A schema that declares its own "id" keeps it unchanged. The result is shared and const, so each
// ResourceData built from it can refer to the same schema.
std::shared_ptr<const SchemaMap> withId(SchemaMap schema) {
  if (schema.count("id") == 0) {
    // Computed only: the identifier comes from the service, never from the configuration.
    Schema id;
    id.type = ValueType::kString;
    id.computed = true;
    id.description = "The identifier of the object, set by the provider.";
    schema.emplace("id", std::move(id));
  }
  return std::make_shared<const SchemaMap>(std::move(schema));
}

}  // namespace

Provider::Provider(SchemaMap schema, ResourceMap resources, ConfigureFunc configure, StopFunc stop,
                   std::string description, DataSourceMap data_sources)
    : schema_(std::make_shared<const SchemaMap>(std::move(schema))),
      description_(std::move(description)),
      configure_(std::move(configure)),
      stop_(std::move(stop)) {
  for (auto& [name, resource] : resources) {
    auto s = withId(resource.schema);
    // The definition gets the completed schema back, so that both copies agree on "id".
    resource.schema = *s;
    // The object type is built before `s` is moved into the entry below; afterwards `s` would be
    // empty.
    Type type = ObjectType(*s);
    resources_.emplace(name, ResourceType{std::move(s), std::move(resource), std::move(type)});
  }
  for (auto& [name, source] : data_sources) {
    auto s = withId(source.schema);
    source.schema = *s;
    Type type = ObjectType(*s);
    data_sources_.emplace(name, ResourceType{std::move(s), std::move(source), std::move(type)});
  }
}

// The pointer leads into the map and is null for a name that is not registered; callers test it
// before use.
const Provider::ResourceType* Provider::find(const std::string& type_name) const {
  auto it = resources_.find(type_name);
  return it == resources_.end() ? nullptr : &it->second;
}

const Provider::ResourceType* Provider::findDataSource(const std::string& type_name) const {
  auto it = data_sources_.find(type_name);
  return it == data_sources_.end() ? nullptr : &it->second;
}

const Resource* Provider::ResourceDefinition(const std::string& type_name) const {
  const ResourceType* rt = find(type_name);
  return rt == nullptr ? nullptr : &rt->resource;
}

const Resource* Provider::DataSourceDefinition(const std::string& type_name) const {
  const ResourceType* ds = findDataSource(type_name);
  return ds == nullptr ? nullptr : &ds->resource;
}

// Hands out a copy of the Meta made under the lock. Callers then work without holding the mutex,
// so a long operation does not block others.
base::Result<Meta> Provider::meta() const {
  std::lock_guard<std::mutex> lock(mu_);
  if (!configured_) return base::Error("The provider has not been configured.");
  return meta_;
}

GetSchemaResponse Provider::GetSchema() {
  return guarded<GetSchemaResponse>([&] {
    GetSchemaResponse r;
    r.provider.block = ToBlock(*schema_, BlockFor::kProvider, description_);
    for (const auto& [name, rt] : resources_) {
      r.resource_schemas[name].block =
          ToBlock(*rt.schema, BlockFor::kResource, rt.resource.description);
    }
    for (const auto& [name, ds] : data_sources_) {
      r.data_source_schemas[name].block =
          ToBlock(*ds.schema, BlockFor::kResource, ds.resource.description);
    }
    // Only the signature is sent to the host; the function itself stays here for CallFunction.
    for (const auto& [name, f] : functions_) r.functions.emplace(name, f.signature);
    r.identity_schemas = identities_;
    for (const auto& [name, l] : lists_) {
      r.list_resource_schemas[name].block = ToBlock(l.config, BlockFor::kProvider, l.description);
    }
    // Asks the host to plan destroys as well, which PlanResourceChange answers in its branch for a
    // null configuration or proposed state.
    r.plans_destroy = true;
    // Moves are announced only if at least one is registered.
    r.moves_resource_state = !moves_.empty();
    return r;
  });
}

PrepareProviderConfigResponse Provider::PrepareProviderConfig(const Value& config) {
  return guarded<PrepareProviderConfigResponse>([&] {
    PrepareProviderConfigResponse r;
    // Values may still be unknown at this point, so they are allowed. Only the diagnostics are
    // kept; Configure resolves the block again, this time refusing unknowns.
    r.diagnostics = ResolveProviderConfig(*schema_, config, true).diagnostics;
    return r;
  });
}

Diagnostics Provider::ValidateResourceTypeConfig(const std::string& type_name,
                                                 const Value& config) {
  return guarded<Diagnostics>([&] {
    const ResourceType* rt = find(type_name);
    if (rt == nullptr) return Diagnostics{unknownResourceType(type_name)};
    Diagnostics diags = ValidateConfig(*rt->schema, config);
    // The type's own check runs even if ValidateConfig found errors, so it has to cope with values
    // that did not pass. It is skipped for a null or unknown configuration.
    if (rt->resource.check_config && config.IsKnown()) {
      Diagnostics more = rt->resource.check_config(config);
      diags.insert(diags.end(), more.begin(), more.end());
    }
    return diags;
  });
}

Diagnostics Provider::ValidateDataSourceConfig(const std::string& type_name, const Value& config) {
  return guarded<Diagnostics>([&] {
    const ResourceType* ds = findDataSource(type_name);
    if (ds == nullptr) return Diagnostics{unknownDataSource(type_name)};
    return ValidateConfig(*ds->schema, config);
  });
}

// The stored version plays no part: whatever state arrives is fitted to the current schema by
// SettleObject, which fills in attributes the state lacks.
UpgradeResourceStateResponse Provider::UpgradeResourceState(const std::string& type_name, int64_t,
                                                            const Value& state) {
  return guarded<UpgradeResourceStateResponse>([&] {
    UpgradeResourceStateResponse r;
    const ResourceType* rt = find(type_name);
    if (rt == nullptr) {
      r.diagnostics.push_back(unknownResourceType(type_name));
      return r;
    }
    r.upgraded_state = state.IsKnown() ? SettleObject(*rt->schema, state) : Value::Null(rt->type);
    return r;
  });
}

Diagnostics Provider::Configure(const std::string&, const Value& config) {
  return guarded<Diagnostics>([&] {
    // The lock is held across `configure_` and `stop_`, so a concurrent meta() waits until
    // configuring has finished. Neither function may call back into meta(), Configure or Stop,
    // because std::mutex is not recursive.
    std::lock_guard<std::mutex> lock(mu_);
    // A repeated call does nothing and reports success, even with a different configuration. After
    // a failed call the flag is still false, so configuring can be tried again.
    if (configured_) return Diagnostics{};
    auto resolved = ResolveProviderConfig(*schema_, config, false);
    if (HasError(resolved.diagnostics)) return resolved.diagnostics;
    ResourceData data(schema_, resolved.config);
    // Without a configure function `meta_` keeps its default value, and the provider still counts
    // as configured.
    if (configure_) {
      auto result = configure_(data);
      if (!result.ok()) {
        // Added to the resolved diagnostics so that warnings found earlier are returned along with
        // the error.
        resolved.diagnostics.push_back(ErrorDiagnostic(result.error().message()));
        return resolved.diagnostics;
      }
      meta_ = std::move(*result);
    }
    configured_ = true;
    // Stop may have come before there was a Meta to pass on; it then only set the flag, and the
    // stop function is called here instead.
    if (stopped_ && stop_) stop_(meta_);
    return resolved.diagnostics;
  });
}

ReadResourceResponse Provider::ReadResource(const ReadResourceRequest& request) {
  return guarded<ReadResourceResponse>([&] {
    ReadResourceResponse r;
    // State and private data start out as the host sent them, so the early returns for an error
    // leave the object unchanged in the host's state.
    r.private_data = request.private_data;
    r.new_state = request.current_state;
    const ResourceType* rt = find(request.type_name);
    if (rt == nullptr) {
      r.diagnostics.push_back(unknownResourceType(request.type_name));
      return r;
    }
    // There is no object to read, so the answer is a typed null.
    if (!request.current_state.IsKnown()) {
      r.new_state = Value::Null(rt->type);
      return r;
    }
    // Returns before the Meta is fetched, leaving both the moved state and its mark in place for
    // the next plan.
    if (IsMoved(request.private_data)) return r;
    auto meta = this->meta();
    if (!meta.ok()) {
      addError(r.diagnostics, meta.error(), error_detail_);
      return r;
    }
    ResourceData data(rt->schema, request.current_state, request.current_state);
    data.SetPrivate(request.private_data);
    // A type without a read function skips to the end and returns the state it was given. When a
    // read fails, whatever it had written to `data` is dropped.
    if (rt->resource.read &&
        !runOperation(rt->resource.read, data, *meta, r.diagnostics, error_detail_)) {
      return r;
    }
    r.new_state = KeepForm(*rt->schema, request.current_state, data.State());
    r.private_data = data.Private();
    return r;
  });
}

PlanResourceChangeResponse Provider::PlanResourceChange(const PlanResourceChangeRequest& request) {
  return guarded<PlanResourceChangeResponse>([&] {
    PlanResourceChangeResponse r;
    // In Terraform's protocol this flag makes the host tolerate small mismatches between
    // configuration, plan and result that it would otherwise refuse.
    r.legacy_type_system = true;
    r.planned_private = request.prior_private;
    const ResourceType* rt = find(request.type_name);
    if (rt == nullptr) {
      r.diagnostics.push_back(unknownResourceType(request.type_name));
      return r;
    }
    // This is a plan to destroy. The checks run only if there is a prior object, and they see a
    // null planned state and a null configuration.
    if (request.config.IsNull() || request.proposed_new_state.IsNull()) {
      r.planned_state = Value::Null(rt->type);
      if (request.prior_state.IsKnown()) {
        auto warnings = destroyWarnings(request.type_name, *rt, request.prior_state);
        r.diagnostics.insert(r.diagnostics.end(), warnings.begin(), warnings.end());
        auto checked = planChecked(request.type_name, request.prior_state, r.planned_state,
                                   Value::Null(rt->type));
        r.diagnostics.insert(r.diagnostics.end(), checked.begin(), checked.end());
      }
      return r;
    }
    r.planned_state = PlanObject(*rt->schema, request.config, request.prior_state, r.diagnostics);
    r.planned_state = KeepForm(*rt->schema, request.prior_state, r.planned_state);
    // A moved object needs a difference in its plan, or the host would see nothing to do and the
    // object would never be rewritten as its new type.
    if (request.prior_state.IsKnown() && IsMoved(request.prior_private)) {
      r.planned_state = PlanRewrite(*rt->schema, request.config, r.planned_state);
    }
    // Comes after the plan has its final form, because set blocks are compared with the prior
    // state. A type without an update function passes true for `all`, so every attribute that is
    // not computed-only asks for a replacement. A create has nothing to replace.
    if (request.prior_state.IsKnown()) {
      r.requires_replace =
          RequiresReplace(*rt->schema, request.prior_state, r.planned_state, !rt->resource.update);
    }
    if (!HasError(r.diagnostics)) {
      auto checked =
          planChecked(request.type_name, request.prior_state, r.planned_state, request.config);
      r.diagnostics.insert(r.diagnostics.end(), checked.begin(), checked.end());
    }
    return r;
  });
}

ApplyResourceChangeResponse Provider::ApplyResourceChange(
    const ApplyResourceChangeRequest& request) {
  return guarded<ApplyResourceChangeResponse>([&] {
    const ResourceType* rt = find(request.type_name);
    if (rt == nullptr) {
      ApplyResourceChangeResponse r;
      // Returning the prior state keeps the host from dropping an object that was not touched.
      r.new_state = request.prior_state;
      r.diagnostics.push_back(unknownResourceType(request.type_name));
      return r;
    }
    return apply(*rt, request);
  });
}

// Which states are known picks the operation: a planned state that is not known means destroy, a
// prior state that is not known means create, and both known means update. Exceptions from the
// operation itself are caught in runOperation, so the response built here survives them.
ApplyResourceChangeResponse Provider::apply(const ResourceType& rt,
                                            const ApplyResourceChangeRequest& request) {
  ApplyResourceChangeResponse r;
  r.legacy_type_system = true;
  r.private_data = request.planned_private;
  // Until an operation ran, the object is as it was.
  r.new_state = request.prior_state.IsKnown() ? request.prior_state : Value::Null(rt.type);
  auto meta = this->meta();
  if (!meta.ok()) {
    addError(r.diagnostics, meta.error(), error_detail_);
    return r;
  }
  const Resource& res = rt.resource;
  bool destroying = !request.planned_state.IsKnown();
  bool creating = !request.prior_state.IsKnown();

  if (destroying) {
    // Neither a prior nor a planned object exists, so the typed null set above is the answer.
    if (!request.prior_state.IsKnown()) return r;
    ResourceData data(rt.schema, request.prior_state, request.prior_state);
    data.SetPrivate(request.planned_private);
    // Without a destroy function the object is simply dropped from state. If the destroy fails,
    // `new_state` is still the prior object, so the host can try again.
    if (!res.destroy || runOperation(res.destroy, data, *meta, r.diagnostics, error_detail_)) {
      r.new_state = Value::Null(rt.type);
    }
    return r;
  }

  const char* operation = creating ? "create" : "update";
  const CrudFunc& fn = creating ? res.create : res.update;
  // The choice above may give an empty function, and calling an empty std::function would throw.
  if (!fn) {
    r.diagnostics.push_back(ErrorDiagnostic(
        fmt::format("The resource type {} has no {} operation.", request.type_name, operation)));
    return r;
  }
  ResourceData data(rt.schema, request.planned_state, request.prior_state);
  data.SetPrivate(request.planned_private);
  const bool done = runOperation(fn, data, *meta, r.diagnostics, error_detail_);
  // Taken over before the outcome is looked at, so private data written by a failed operation is
  // kept as well.
  r.private_data = data.Private();
  if (done) {
    r.new_state = KeepForm(*rt.schema, request.planned_state, data.State());
    // Rewritten as its type: a moved object is now one of its own.
    if (IsMoved(r.private_data)) r.private_data.clear();
    // An empty identifier means no object, so an operation that reports success without setting
    // one is turned into an error.
    if (data.Id().empty()) {
      r.diagnostics.push_back(ErrorDiagnostic(
          fmt::format("The {} of {} left no object", operation, request.type_name),
          "The operation finished without a resource identifier, so the object does not "
          "exist."));
    }
    return r;
  }
  // A failed create whose object got an identifier is returned so the host keeps (and taints)
  // it. A failed update keeps the prior values for what the operation did not write, so the
  // next plan still shows the change that did not happen.
  if (creating) {
    r.new_state = data.State();
  } else {
    // An update that failed after clearing the identifier reports the object as gone. Otherwise
    // the prior state lies beneath what was written.
    r.new_state = data.Id().empty() ? Value::Null(rt.type) : data.StateOver(request.prior_state);
  }
  return r;
}

// The importer starts from a null object that holds only the identifier typed by the user, and it
// may replace that identifier. Leaving it empty is how it says that there is no such object.
ImportResourceStateResponse Provider::ImportResourceState(const std::string& type_name,
                                                          const std::string& id) {
  return guarded<ImportResourceStateResponse>([&] {
    ImportResourceStateResponse r;
    const ResourceType* rt = find(type_name);
    if (rt == nullptr) {
      r.diagnostics.push_back(unknownResourceType(type_name));
      return r;
    }
    if (!rt->resource.importer) {
      r.diagnostics.push_back(
          ErrorDiagnostic("Import not supported",
                          fmt::format("The resource type {} does not support import.", type_name)));
      return r;
    }
    auto meta = this->meta();
    if (!meta.ok()) {
      addError(r.diagnostics, meta.error(), error_detail_);
      return r;
    }
    ResourceData data(rt->schema, Value::Null(rt->type));
    data.SetId(id);
    auto status = rt->resource.importer(data, *meta);
    if (!status.ok()) {
      addError(r.diagnostics, status, error_detail_);
      return r;
    }
    if (data.Id().empty()) {
      r.diagnostics.push_back(ErrorDiagnostic(
          "Import found no object",
          fmt::format("The import of {} \"{}\" left no resource identifier.", type_name, id)));
      return r;
    }
    // The list holds exactly one object on success and none on failure; importedObject relies on
    // this.
    r.imported_resources.push_back({type_name, data.State(), data.Private()});
    return r;
  });
}

ReadDataSourceResponse Provider::ReadDataSource(const std::string& type_name, const Value& config) {
  return guarded<ReadDataSourceResponse>([&] {
    ReadDataSourceResponse r;
    const ResourceType* ds = findDataSource(type_name);
    if (ds == nullptr) {
      r.diagnostics.push_back(unknownDataSource(type_name));
      return r;
    }
    // Set before the checks, so each later failure answers with a typed null state.
    r.state = Value::Null(ds->type);
    // Validation skips unknown values, so one that has become known since an earlier check is
    // first tested here. Errors end the call before the service is asked.
    r.diagnostics = ValidateConfig(*ds->schema, config);
    if (HasError(r.diagnostics)) return r;
    auto meta = this->meta();
    if (!meta.ok()) {
      addError(r.diagnostics, meta.error(), error_detail_);
      return r;
    }
    if (!ds->resource.read) {
      r.diagnostics.push_back(
          ErrorDiagnostic(fmt::format("The data source {} has no read operation.", type_name)));
      return r;
    }
    ResourceData data(ds->schema, withComputedUnknown(*ds->schema, config));
    auto status = ds->resource.read(data, *meta);
    if (!status.ok()) {
      addError(r.diagnostics, status, error_detail_);
      return r;
    }
    if (data.Id().empty()) {
      r.diagnostics.push_back(
          ErrorDiagnostic(fmt::format("The data source {} found nothing", type_name),
                          "The read finished without an identifier, so there is no such object."));
      return r;
    }
    r.state = data.State();
    return r;
  });
}

// Returns an error text, with an empty string for success. It does not use guarded, whose result
// must be able to hold diagnostics.
std::string Provider::Stop() {
  Meta meta;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Set even when the provider is not configured yet, because Configure looks at it to make up
    // for the stop.
    stopped_ = true;
    if (!configured_ || !stop_) return "";
    // Copying the Meta lets the stop function run outside the lock, so operations that ask for the
    // Meta meanwhile are not held up.
    meta = meta_;
  }
  try {
    stop_(meta);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
  return "";
}

CallFunctionResponse Provider::CallFunction(const std::string& name,
                                            const std::vector<Value>& arguments) {
  auto it = functions_.find(name);
  // An unknown name is left to the base class, which gives the answer for functions that do not
  // exist here.
  if (it == functions_.end()) return ProtocolProvider::CallFunction(name, arguments);
  return CallChecked(it->second, arguments);
}

Diagnostics Provider::destroyWarnings(const std::string& type_name, const ResourceType& rt,
                                      const Value& prior) const {
  auto check = destroy_checks_.find(type_name);
  auto meta = this->meta();
  // An unconfigured provider skips the check silently, so a destroy can still be planned.
  if (check == destroy_checks_.end() || !meta.ok()) return {};
  // A check never stops a destroy: what it reports, or throws, is a warning.
  Diagnostics found;
  try {
    ResourceData data(rt.schema, prior, prior);
    found = check->second(data, *meta);
  } catch (const std::exception& e) {
    found.push_back(WarningDiagnostic("The destroy check failed", e.what()));
  } catch (...) {
    found.push_back(WarningDiagnostic("The destroy check failed", "unknown exception"));
  }
  // Errors are lowered to warnings as well, since an error would block the plan.
  for (auto& d : found) d.severity = Severity::kWarning;
  return found;
}

// Unlike in destroyWarnings, severities pass through unchanged, so an error from this check fails
// the plan. A create has a null prior state; a destroy has a null planned state and configuration.
Diagnostics Provider::planChecked(const std::string& type_name, const Value& prior,
                                  const Value& planned, const Value& config) const {
  auto meta = this->meta();
  if (!plan_check_ || !meta.ok()) return {};
  return plan_check_(type_name, prior, planned, config, *meta);
}

MoveResourceStateResponse Provider::MoveResourceState(const MoveResourceStateRequest& request) {
  return guarded<MoveResourceStateResponse>([&] {
    MoveResourceStateResponse r;
    const ResourceType* target = find(request.target_type_name);
    auto move = moves_.find({request.source_type_name, request.target_type_name});
    // Both the target type and the pair of source and target must be registered; otherwise the
    // base class answers.
    if (target == nullptr || move == moves_.end()) {
      return ProtocolProvider::MoveResourceState(request);
    }
    // Tested before the move function runs, because that function would otherwise read attributes
    // from a state of another layout.
    if (request.source_schema_version != 0) {
      r.diagnostics.push_back(ErrorDiagnostic(
          "Cannot move the resource",
          fmt::format("The stored state of {} has schema version {}, which this provider does not "
                      "know; it knows version 0.",
                      request.source_type_name, request.source_schema_version)));
      return r;
    }
    auto state = move->second(
        {request.source_provider_address, request.source_type_name, request.source_state},
        target->type);
    if (!state.ok()) {
      r.diagnostics.push_back(ErrorDiagnostic(
          fmt::format("Cannot move {} to {}", request.source_type_name, request.target_type_name),
          state.error().message()));
      return r;
    }
    r.target_state = std::move(*state);
    // The mark steers the calls that follow: ReadResource returns the state untouched,
    // PlanResourceChange forces an update, and a successful apply clears the mark.
    r.target_private = MovedPrivate(request.source_type_name);
    return r;
  });
}

Diagnostics Provider::ValidateListResourceConfig(const std::string& type_name,
                                                 const Value& config) {
  return guarded<Diagnostics>([&] {
    auto it = lists_.find(type_name);
    if (it == lists_.end()) return ProtocolProvider::ValidateListResourceConfig(type_name, config);
    return ValidateConfig(it->second.config, config);
  });
}

// Goes from the identity to an import text, imports that text and then reads the object, adding
// the diagnostics of each step to `diags`, which must not be null. Both inner calls take `mu_`
// through meta(), so the mutex must not be held here.
Value Provider::importedObject(const std::string& type_name, const Value& identity,
                               Diagnostics* diags) {
  const ResourceType* rt = find(type_name);
  auto schema = identities_.find(type_name);
  if (rt == nullptr || schema == identities_.end()) return Value();
  auto text = ImportTextOf(schema->second, identity);
  if (!text.ok()) {
    diags->push_back(ErrorDiagnostic(text.error().message()));
    return Value::Null(rt->type);
  }
  auto imported = ImportResourceState(type_name, *text);
  diags->insert(diags->end(), imported.diagnostics.begin(), imported.diagnostics.end());
  // The import failed and its errors are already in `diags`, so there is nothing to read.
  if (imported.imported_resources.empty()) return Value::Null(rt->type);
  auto read = ReadResource({type_name, imported.imported_resources[0].state,
                            imported.imported_resources[0].private_data});
  diags->insert(diags->end(), read.diagnostics.begin(), read.diagnostics.end());
  // If the read function failed, this is the state as imported, because ReadResource then hands
  // back what it was given.
  return read.new_state;
}

// Results are streamed through `sink`, so there is no response to return and errors travel as
// events of their own. This is why exceptions are caught here instead of in guarded.
void Provider::ListResource(const ListResourceRequest& request, const ListEventSink& sink) {
  auto fail = [&](Diagnostic d) {
    ListResourceEvent event;
    event.diagnostics.push_back(std::move(d));
    sink(event);
  };
  auto it = lists_.find(request.type_name);
  auto identity = identities_.find(request.type_name);
  if (it == lists_.end() || identity == identities_.end()) {
    return ProtocolProvider::ListResource(request, sink);
  }
  auto meta = this->meta();
  if (!meta.ok()) return fail(ErrorDiagnostic(meta.error().message()));
  int64_t sent = 0;
  // Turns false once the sink refuses an event or the limit is reached. From then on no error
  // event is sent either, since the host has stopped listening.
  bool wanted = true;
  const ListEmit emit = [&](const ListedObject& object) {
    ListResourceEvent event;
    event.identity = IdentityFrom(identity->second, object.identity);
    event.display_name = object.display_name;
    if (request.include_resource_object) {
      event.resource_object = importedObject(request.type_name, event.identity, &event.diagnostics);
    }
    // With a limit of 2, the first object makes `sent` 1 and the listing goes on; the second makes
    // it 2 and ends it, so exactly two are sent. A limit of zero or less means no limit, and
    // `sent` is then not counted.
    wanted = sink(event) && (request.limit <= 0 || ++sent < request.limit);
    return wanted;
  };
  std::string what;
  try {
    auto status = it->second.list(request.config, *meta, emit);
    // An error after the last wanted object is dropped, as the host already has what it asked for.
    if (!status.ok() && wanted) fail(ErrorDiagnostic("Listing failed", status.error().message()));
    return;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
    what = "unknown exception";
  }
  if (wanted) fail(ErrorDiagnostic("Internal error in the provider", what));
}

}  // namespace schema
