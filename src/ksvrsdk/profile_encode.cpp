// Encoding of typed profiles into a RawProfile, driven by the records' field-name tables.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ksvrsdk/profile_codec.h"
#include "ksvrsdk/profile_fields.h"

namespace ksvrsdk {
namespace {

// Each isZero overload settles, for one kind of field, whether a field marked kWhenNotZero is left
// out of the encoded object.
bool isZero(const std::string& v) { return v.empty(); }
bool isZero(int64_t v) { return v == 0; }
bool isZero(bool v) { return !v; }

template <class T>
bool isZero(const std::optional<T>& v) {
  // Only absence counts as zero here: a present optional is written even when it holds an empty
  // list or an all-zero record.
  return !v.has_value();
}

// Lists held without an absent state are always written.
template <class T>
bool isZero(const std::vector<T>&) {
  return false;
}

// A record held by value is zero when all of its fields are.
template <ProfileRecord R>
bool isZero(const R& record) {
  bool zero = true;
  // The visit has no early exit, so it goes over every field; once one is non-zero, the && stops
  // further isZero calls.
  VisitProfileFields(record,
                     [&](const auto&, const auto& member) { zero = zero && isZero(member); });
  return zero;
}

template <class T>
nlohmann::json encodeValue(const T& v) {
  return v;
}

// Declared ahead because the list encoder calls it for its elements; otherwise that call would see
// only the general overload.
template <ProfileRecord R>
nlohmann::json encodeValue(const R& record);

template <ProfileRecord R>
nlohmann::json encodeValue(const std::vector<R>& list) {
  nlohmann::json out = nlohmann::json::array();
  for (const R& element : list) out.push_back(encodeValue(element));
  return out;
}

template <class T>
nlohmann::json encodeValue(const std::optional<T>& v) {
  // Needs a present value. For fields marked kWhenNotZero, the isZero test in the record encoder
  // has already dropped absent ones.
  return encodeValue(*v);
}

template <ProfileRecord R>
nlohmann::json encodeValue(const R& record) {
  nlohmann::json out = nlohmann::json::object();
  VisitProfileFields(record, [&](const auto& field, const auto& member) {
    // The mark decides, not the value alone: an SBRDataInfo with FailoverDelay 0 and Weight 0
    // yields "weight": 0 but no "failoverDelay".
    if (field.written == Written::kWhenNotZero && isZero(member)) return;
    out[std::string(field.key)] = encodeValue(member);
  });
  return out;
}

}  // namespace

RawProfile EncodeProfile(const TCPoolProfile& value) { return encodeValue(value); }
RawProfile EncodeProfile(const RDPoolProfile& value) { return encodeValue(value); }
RawProfile EncodeProfile(const SBPoolProfile& value) { return encodeValue(value); }
RawProfile EncodeProfile(const DirPoolProfile& value) { return encodeValue(value); }

RawProfile TCPoolProfile::RawProfile() const { return EncodeProfile(*this); }
RawProfile RDPoolProfile::RawProfile() const { return EncodeProfile(*this); }
RawProfile SBPoolProfile::RawProfile() const { return EncodeProfile(*this); }
RawProfile DirPoolProfile::RawProfile() const { return EncodeProfile(*this); }

}  // namespace ksvrsdk
