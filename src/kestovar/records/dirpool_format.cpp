/*
 * Renders records and attribute values as text for messages, in Go's %#v style except for
 * JSONText, which writes JSON. GoSyntaxDatum and goSyntaxItems call each other to walk nested
 * values, and the leaves end in quoted strings, numbers or booleans. The functions build new
 * strings and change none of their inputs.
 */
#include "kestovar/records/dirpool_format.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "base/gofmt.h"
#include "schema/framework/set.h"

namespace kestovar {
namespace {

std::string goBool(bool b) { return b ? "true" : "false"; }

std::string goSyntaxAddress(const ksvrsdk::IPAddrDTO& a) {
  return fmt::format("ksvrsdk.IPAddrDTO{{Start:{}, End:{}, CIDR:{}, Address:{}}}",
                     base::GoQuote(a.Start), base::GoQuote(a.End), base::GoQuote(a.CIDR),
                     base::GoQuote(a.Address));
}

// An absent list and an empty one stay distinguishable: the first prints "(nil)", the second "{}".
std::string goSyntaxAddresses(const std::optional<std::vector<ksvrsdk::IPAddrDTO>>& ips) {
  if (!ips) return "[]ksvrsdk.IPAddrDTO(nil)";
  std::string out = "[]ksvrsdk.IPAddrDTO{";
  for (size_t i = 0; i < ips->size(); ++i) out += (i ? ", " : "") + goSyntaxAddress((*ips)[i]);
  return out + "}";
}

// Joins the elements without brackets, so that lists and sets can share it and add their own
// prefix.
std::string goSyntaxItems(const std::vector<schema::Datum>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + GoSyntaxDatum(items[i]);
  return out;
}

// JSON text that never throws: bytes that are not UTF-8 become U+FFFD.
std::string dump(const nlohmann::json& j) {
  // The indent of -1 keeps the text on one line. The library's default handler would throw on
  // invalid UTF-8, and the failure message being built would be lost.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string GoSyntaxGeoInfo(const ksvrsdk::GeoInfo& info) {
  return fmt::format("ksvrsdk.GeoInfo{{Name:{}, IsAccountLevel:{}, Codes:{}}}",
                     base::GoQuote(info.Name), goBool(info.IsAccountLevel),
                     base::GoSyntaxList(info.Codes));
}

std::string GoSyntaxIPInfo(const ksvrsdk::IPInfo& info) {
  return fmt::format("ksvrsdk.IPInfo{{Name:{}, IsAccountLevel:{}, Ips:{}}}",
                     base::GoQuote(info.Name), goBool(info.IsAccountLevel),
                     goSyntaxAddresses(info.Ips));
}

std::string GoSyntaxDatum(const schema::Datum& value) {
  switch (value.kind()) {
    case schema::Datum::Kind::kString:
      return base::GoQuote(value.AsString());
    case schema::Datum::Kind::kInt:
      return std::to_string(value.AsInt());
    case schema::Datum::Kind::kBool:
      return goBool(value.AsBool());
    case schema::Datum::Kind::kList:
      return "[]interface {}{" + goSyntaxItems(value.AsList()) + "}";
    case schema::Datum::Kind::kSet:
      return "*schema.Set{" + goSyntaxItems(value.AsSet().List()) + "}";
    // Entries follow the map's own iteration order, with no blank after the colon: {"codes":1,
    // "name":"eu"}.
    case schema::Datum::Kind::kMap: {
      std::string out = "map[string]interface {}{";
      bool first = true;
      for (const auto& [k, v] : value.AsMap()) {
        out += (first ? "" : ", ") + base::GoQuote(k) + ":" + GoSyntaxDatum(v);
        first = false;
      }
      return out + "}";
    }
    case schema::Datum::Kind::kNil:
      break;
  }
  return "interface {}(nil)";
}

// The object is formatted by hand because nlohmann::json sorts its keys by default, which would
// move Profile and RData ahead of RRType. The string parts go through dump, which adds their
// quotes and escapes.
std::string JSONText(const rRSetResource& r) {
  // Absent RData becomes null, while a present but empty list becomes [].
  nlohmann::json rdata = r.RData ? nlohmann::json(*r.RData) : nlohmann::json(nullptr);
  return fmt::format(R"({{"OwnerName":{},"RRType":{},"RData":{},"TTL":{},"Profile":{},"Zone":{}}})",
                     dump(r.OwnerName), dump(r.RRType), dump(rdata), r.TTL, dump(r.Profile),
                     dump(r.Zone));
}

}  // namespace kestovar
