#include "kestovar/resources/resource_kestovar_probe_http.h"

#include <fmt/format.h>

#include "kestovar/checks/config_checks.h"
#include "kestovar/records/common.h"
#include "kestovar/records/dns_forms.h"

namespace kestovar {

namespace {

using schema::ValueType;

const ProbeKind& httpKind() {
  static const ProbeKind kKind{"kestovar_probe_http", ksvrsdk::kProbeTypeHTTP,
                               makeHTTPProbeResource, populateResourceDataFromHTTPProbe};
  return kKind;
}

schema::Resource transactionBlock() {
  schema::Resource block;
  block.description = "One HTTP request of the probe.";
  block.schema = {
      {"method",
       {.type = ValueType::kString,
        .required = true,
        .description = "The request method, for example `GET` or `POST`, passed on as written and "
                       "not checked by the provider."}},
      {"url", {.type = ValueType::kString, .required = true, .description = "The URL to request."}},
      {"transmitted_data",
       {.type = ValueType::kString,
        .optional = true,
        .description = "The data sent with the request; empty sends none."}},
      {"follow_redirects",
       {.type = ValueType::kBool,
        .optional = true,
        .default_value = false,
        .description = "Whether the agents follow redirects."}},
      {"limit",
       {.type = ValueType::kSet,
        .optional = true,
        .description = "The request's limits, one block per name.",
        .elem = schema::ElemOf(limitBlock()),
        .set = hashLimits}},
  };
  return block;
}

schema::Resource totalLimitsBlock() {
  schema::Resource block;
  block.description = "The limits of all the requests together; only the first block is sent.";
  block.schema = {
      {"warning",
       {.type = ValueType::kInt,
        .optional = true,
        .description = "The value from which the service warns."}},
      {"critical",
       {.type = ValueType::kInt,
        .optional = true,
        .description = "The value from which the service counts the result as critical."}},
      {"fail",
       {.type = ValueType::kInt,
        .optional = true,
        .description = "The value from which the probe fails."}},
  };
  return block;
}

const schema::Datum& member(const schema::Datum::Map& block, const std::string& name) {
  static const schema::Datum kNil;
  auto it = block.find(name);
  return it == block.end() ? kNil : it->second;
}

ksvrsdk::Transaction transactionOf(const schema::Datum::Map& block) {
  ksvrsdk::Transaction t;
  t.Method = member(block, "method").AsString();
  t.URL = member(block, "url").AsString();
  t.TransmittedData = member(block, "transmitted_data").AsString();
  t.FollowRedirects = member(block, "follow_redirects").AsBool();
  const schema::Datum& limit = member(block, "limit");
  t.Limits = limitsOfSet(limit.kind() == schema::Datum::Kind::kSet ? limit.AsSet()
                                                                   : schema::Set(hashLimits));
  return t;
}

schema::Datum::Map blockOf(const ksvrsdk::Transaction& t) {
  return {{"method", t.Method},
          {"url", t.URL},
          {"transmitted_data", t.TransmittedData},
          {"follow_redirects", t.FollowRedirects},
          {"limit", makeSetFromLimits(t.Limits)}};
}

// The answer's total limits first, then the configured blocks after the first as they are.
schema::Datum::List totalLimitsOf(const ksvrsdk::HTTPProbeDetailsDTO& details,
                                  const schema::Datum::List& configured) {
  schema::Datum::List out;
  if (!details.TotalLimits) return out;
  out.push_back(schema::Datum::Map{{"warning", details.TotalLimits->Warning},
                                   {"critical", details.TotalLimits->Critical},
                                   {"fail", details.TotalLimits->Fail}});
  for (size_t i = 1; i < configured.size(); ++i) out.push_back(configured[i]);
  return out;
}

}  // namespace

schema::Resource schemaHTTPProbe() {
  schema::Resource block;
  block.description = "The details of an HTTP probe.";
  block.schema = {
      {"transaction",
       {.type = ValueType::kList,
        .optional = true,
        .description = "The requests, sent in the order written.",
        .elem = schema::ElemOf(transactionBlock())}},
      {"total_limits",
       {.type = ValueType::kList,
        .optional = true,
        .description = "The limits of all the requests together.",
        .elem = schema::ElemOf(totalLimitsBlock())}},
  };
  return block;
}

schema::Resource resourceKestovarProbeHTTP() {
  schema::Resource r;
  r.description =
      "An HTTP health probe of a Kestovar zone, attached to the `A` record set of an owner name: "
      "its agents send HTTP requests and the service compares the results with the limits.";
  r.schema = probeAttributes();
  r.schema.insert({
      {"agents",
       {.type = ValueType::kSet,
        .required = true,
        .description = "The agents that run the probe, as the service names them (not checked by "
                       "the provider).",
        .elem = schema::ElemOf(ValueType::kString),
        .set = schema::HashStringElement}},
      {"http_probe",
       {.type = ValueType::kList,
        .optional = true,
        .description = "At most one block: the HTTP details. Without it the service's details "
                       "apply and are not tracked.",
        .elem = schema::ElemOf(schemaHTTPProbe())}},
  });
  CompareNamesAsDns(r.schema);
  r.check_config = [](const schema::Value& config) {
    return CheckProbeConfig("kestovar_probe_http", "http_probe", config);
  };
  schema::SetImport(r, probeImportForm("http_probe"));
  r.create = resourceKestovarProbeHTTPCreate;
  r.read = resourceKestovarProbeHTTPRead;
  r.update = resourceKestovarProbeHTTPUpdate;
  r.destroy = resourceKestovarProbeHTTPDelete;
  return r;
}

base::Result<probeResource> makeHTTPProbeResource(const schema::ResourceData& d) {
  probeResource r = probeResourceOf(d);
  for (const auto& agent : d.GetSet("agents").List()) r.Agents.push_back(agent.AsString());
  r.Type = ksvrsdk::kProbeTypeHTTP;

  auto block = detailsBlockOf(d, "http_probe");
  if (!block.ok()) return block.error();
  if (*block) r.Details = makeHTTPProbeDetails(**block);
  return r;
}

std::shared_ptr<ksvrsdk::ProbeDetailsDTO> makeHTTPProbeDetails(const schema::Datum::Map& block) {
  ksvrsdk::HTTPProbeDetailsDTO details;
  details.Transactions.emplace();
  for (const auto& t : member(block, "transaction").AsList()) {
    details.Transactions->push_back(transactionOf(t.AsMap()));
  }
  const schema::Datum::List& totals = member(block, "total_limits").AsList();
  if (!totals.empty()) {
    const auto& first = totals.front().AsMap();
    details.TotalLimits = ksvrsdk::ProbeDetailsLimitDTO{member(first, "warning").AsInt(),
                                                        member(first, "critical").AsInt(),
                                                        member(first, "fail").AsInt()};
  }
  return std::make_shared<ksvrsdk::ProbeDetailsDTO>(std::move(details));
}

base::Status populateResourceDataFromHTTPProbe(const ksvrsdk::ProbeInfoDTO& p,
                                               schema::ResourceData& d) {
  const schema::Datum agents = makeSetFromStrings(p.Agents.value_or(std::vector<std::string>{}));
  if (auto st = writeProbeAttributes(p, d, agents); !st.ok()) return st;

  // Without a block the details are the service's to keep, whatever they are (even none).
  const schema::Datum::List configured = d.GetList("http_probe");
  if (configured.empty()) return base::Ok();
  auto details = detailsOf(p);
  if (!details.ok()) return details.error();
  auto decoded = (*details)->HTTPProbeDetails();
  if (!decoded.status.ok()) return undecodableDetails(decoded.status.error(), **details);

  schema::Datum::List transactions;
  for (const auto& t : decoded.record.Transactions.value_or(std::vector<ksvrsdk::Transaction>{})) {
    transactions.push_back(blockOf(t));
  }
  const schema::Datum::Map block{
      {"transaction", transactions},
      {"total_limits",
       totalLimitsOf(decoded.record, member(configured.front().AsMap(), "total_limits").AsList())}};
  if (auto st = d.Set("http_probe", schema::Datum::List{block}); !st.ok()) {
    return base::Error(fmt::format("http_probe set failed: {}, from {}", st.error().message(),
                                   goSyntaxBlock(block)));
  }
  return base::Ok();
}

base::Status resourceKestovarProbeHTTPCreate(schema::ResourceData& d, const schema::Meta& meta) {
  return probeCreate(d, meta, httpKind());
}

base::Status resourceKestovarProbeHTTPRead(schema::ResourceData& d, const schema::Meta& meta) {
  return probeRead(d, meta, httpKind());
}

base::Status resourceKestovarProbeHTTPUpdate(schema::ResourceData& d, const schema::Meta& meta) {
  return probeUpdate(d, meta, httpKind());
}

base::Status resourceKestovarProbeHTTPDelete(schema::ResourceData& d, const schema::Meta& meta) {
  return probeDelete(d, meta, httpKind());
}

}  // namespace kestovar
