// The field-name tables of the profile records: per field its JSON key, when encoding writes it,
// and the resource attribute name it maps to (empty: the field is not mapped to an attribute).
// The generic profile encoder and decoder and the attribute mapping are driven by these tables.
#pragma once

#include <string_view>
#include <tuple>
#include <type_traits>

#include "ksvrsdk/profile.h"

namespace ksvrsdk {

// kAlways writes a field even when it is zero; kWhenNotZero leaves it out when isZero in the
// encoder holds. Decoding ignores this mark.
enum class Written { kAlways, kWhenNotZero };

// One row of a table. The field's type T is part of the row's type, so rows of one record differ
// in type and the tables are tuples rather than arrays.
template <class R, class T>
struct ProfileField {
  std::string_view key;
  // A pointer to member, not an address: it is combined with a concrete record in
  // VisitProfileFields, so one constant table serves all instances.
  T R::*member;
  Written written;
  std::string_view attribute;
  // The field's type as decoding errors name it; empty: the name of its C++ kind.
  std::string_view type_name;
};

// With only a key and a member, a row is written always and has no attribute. The type name stays
// empty, and the decoder then says "string" for text fields.
template <class R, class T>
constexpr ProfileField<R, T> Field(std::string_view key, T R::*member,
                                   Written written = Written::kAlways,
                                   std::string_view attribute = {}) {
  return {key, member, written, attribute, {}};
}

// The context row carries its own type name, so giving "@context" a list or a map is reported
// against that name instead of plain "string".
template <class R>
constexpr ProfileField<R, ProfileSchema> ContextField(ProfileSchema R::*member) {
  return {"@context", member, Written::kAlways, {}, "ksvrsdk.ProfileSchema"};
}

// Left undefined on purpose of the concept below: a type without a specialization has no kFields,
// so it does not satisfy ProfileRecord and the generic overloads for records pass it by.
template <class R>
struct ProfileFields;

template <>
struct ProfileFields<SBRDataInfo> {
  using R = SBRDataInfo;
  // Zero is kept for priority, threshold and weight, so a reader can tell a set 0 from a missing
  // member; only a zero failoverDelay disappears.
  static constexpr auto kFields = std::tuple{
      Field("state", &R::State),
      Field("runProbes", &R::RunProbes),
      Field("priority", &R::Priority),
      Field("failoverDelay", &R::FailoverDelay, Written::kWhenNotZero),
      Field("threshold", &R::Threshold),
      Field("weight", &R::Weight),
  };
};

template <>
struct ProfileFields<BackupRecord> {
  using R = BackupRecord;
  // Both fields are dropped when zero, so a record with neither set encodes as an empty object.
  static constexpr auto kFields = std::tuple{
      Field("rdata", &R::RData, Written::kWhenNotZero),
      Field("failoverDelay", &R::FailoverDelay, Written::kWhenNotZero),
  };
};

template <>
struct ProfileFields<IPAddrDTO> {
  using R = IPAddrDTO;
  // All four are optional on output and mapped to attributes, so an entry shows just the members
  // that were filled, such as "cidr" alone.
  static constexpr auto kFields = std::tuple{
      Field("start", &R::Start, Written::kWhenNotZero, "start"),
      Field("end", &R::End, Written::kWhenNotZero, "end"),
      Field("cidr", &R::CIDR, Written::kWhenNotZero, "cidr"),
      Field("address", &R::Address, Written::kWhenNotZero, "address"),
  };
};

template <>
struct ProfileFields<GeoInfo> {
  using R = GeoInfo;
  // The name is written even when empty. Codes has no attribute name here, so code driven by the
  // attribute column has to treat it separately.
  static constexpr auto kFields = std::tuple{
      Field("name", &R::Name, Written::kAlways, "name"),
      Field("isAccountLevel", &R::IsAccountLevel, Written::kWhenNotZero, "is_account_level"),
      Field("codes", &R::Codes, Written::kWhenNotZero),
  };
};

template <>
struct ProfileFields<IPInfo> {
  using R = IPInfo;
  // Follows the same pattern as the GeoInfo table: the list member, ips, is the one row without an
  // attribute name.
  static constexpr auto kFields = std::tuple{
      Field("name", &R::Name, Written::kAlways, "name"),
      Field("isAccountLevel", &R::IsAccountLevel, Written::kWhenNotZero, "is_account_level"),
      Field("ips", &R::Ips, Written::kWhenNotZero),
  };
};

template <>
struct ProfileFields<DPRDataInfo> {
  using R = DPRDataInfo;
  // Each row has an attribute, including the two nested records, whose own rows come from the
  // IPInfo and GeoInfo tables when the encoder or decoder descends into them.
  static constexpr auto kFields = std::tuple{
      Field("allNonConfigured", &R::AllNonConfigured, Written::kWhenNotZero, "all_non_configured"),
      Field("ipInfo", &R::IPInfo, Written::kWhenNotZero, "ip_info"),
      Field("geoInfo", &R::GeoInfo, Written::kWhenNotZero, "geo_info"),
      Field("type", &R::Type, Written::kWhenNotZero, "type"),
  };
};

template <>
struct ProfileFields<TCPoolProfile> {
  using R = TCPoolProfile;
  // The row order is the order in which fields are visited, and so the order in which the decoder
  // converts them.
  static constexpr auto kFields = std::tuple{
      ContextField(&R::Context),
      Field("description", &R::Description),
      Field("runProbes", &R::RunProbes),
      Field("actOnProbes", &R::ActOnProbes),
      Field("maxToLB", &R::MaxToLB, Written::kWhenNotZero),
      Field("rdataInfo", &R::RDataInfo),
      Field("backupRecord", &R::BackupRecord, Written::kWhenNotZero),
  };
};

template <>
struct ProfileFields<RDPoolProfile> {
  using R = RDPoolProfile;
  // Order is written even when empty here, whereas the SBPoolProfile table omits an empty one.
  static constexpr auto kFields = std::tuple{
      ContextField(&R::Context),
      Field("order", &R::Order),
      Field("description", &R::Description),
  };
};

template <>
struct ProfileFields<SBPoolProfile> {
  using R = SBPoolProfile;
  // Zero values of maxActive and maxServed are omitted, so after a round trip they come back as
  // whatever the target record held before decoding.
  static constexpr auto kFields = std::tuple{
      ContextField(&R::Context),
      Field("description", &R::Description),
      Field("runProbes", &R::RunProbes),
      Field("actOnProbes", &R::ActOnProbes),
      Field("order", &R::Order, Written::kWhenNotZero),
      Field("maxActive", &R::MaxActive, Written::kWhenNotZero),
      Field("maxServed", &R::MaxServed, Written::kWhenNotZero),
      Field("rdataInfo", &R::RDataInfo),
      Field("backupRecords", &R::BackupRecords),
  };
};

template <>
struct ProfileFields<DirPoolProfile> {
  using R = DirPoolProfile;
  // The rdataInfo row is always written, while conflictResolve and noResponse appear only when
  // they hold something.
  static constexpr auto kFields = std::tuple{
      ContextField(&R::Context),
      Field("description", &R::Description),
      Field("conflictResolve", &R::ConflictResolve, Written::kWhenNotZero),
      Field("rdataInfo", &R::RDataInfo),
      Field("noResponse", &R::NoResponse, Written::kWhenNotZero),
  };
};

// A record type that has a field-name table.
template <class R>
concept ProfileRecord = requires {
  ProfileFields<R>::kFields;
};

// Calls visit(field, member) for each field of `record` in declaration order; `member` is a
// reference into `record`, const when `record` is.
template <class R, class Visit>
requires ProfileRecord<std::remove_const_t<R>>
void VisitProfileFields(R& record, Visit&& visit) {
  // The fold over the comma operator runs the visits strictly left to right. Removing const from R
  // finds the same table for const and mutable records, while record.*(field.member) keeps the
  // constness for the visitor.
  std::apply([&](const auto&... field) { (visit(field, record.*(field.member)), ...); },
             ProfileFields<std::remove_const_t<R>>::kFields);
}

}  // namespace ksvrsdk
