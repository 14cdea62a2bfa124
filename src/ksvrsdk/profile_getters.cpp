// The typed views of a RawProfile, chosen by its "@context" member.
#include <string_view>

#include <fmt/format.h>

#include "ksvrsdk/profile.h"
#include "ksvrsdk/profile_codec.h"
#include "ksvrsdk/profile_values.h"

namespace ksvrsdk {
namespace {

// The order of the tests matters: substr throws when its start lies past the end, and each test
// that passes proves the text long enough for the next one. The final "/" stops a longer host name
// that merely begins with the expected one.
constexpr bool onSchemaHost(std::string_view context) {
  constexpr std::string_view kScheme = "http://";
  return context.substr(0, kScheme.size()) == kScheme &&
         context.substr(kScheme.size(), kProfileSchemaHost.size()) == kProfileSchemaHost &&
         context.substr(kScheme.size() + kProfileSchemaHost.size(), 1) == "/";
}
// Ties the four schema constants to kProfileSchemaHost at compile time; contexts arriving in
// profiles are not tested this way.
static_assert(onSchemaHost(ProfileSchemaDirPool) && onSchemaHost(ProfileSchemaRDPool) &&
              onSchemaHost(ProfileSchemaSBPool) && onSchemaHost(ProfileSchemaTCPool));

// Checks the context against the kind's constant before decoding anything.
template <class P>
base::Result<P> typedProfile(const RawProfile& profile, std::string_view schema,
                             std::string_view name) {
  // The order gives the clearer error: a profile of another kind is reported by its context, not
  // by a list of invalid keys.
  base::Result<ProfileSchema> context = GetContext(profile);
  if (!context.ok()) return context.error();
  if (*context != schema) {
    return base::Error(fmt::format("incorrect JSON-LD @context for {} {}", name, *context));
  }
  P typed;
  // One decoding error rejects the whole profile, and the partly filled record is dropped.
  base::Status decoded = DecodeProfile(profile, &typed);
  if (!decoded.ok()) return decoded.error();
  return typed;
}

// Lets the four differently typed results share one return type; an error passes through
// unchanged.
template <class P>
base::Result<ProfileObject> asObject(base::Result<P> typed) {
  if (!typed.ok()) return typed.error();
  return ProfileObject(std::move(typed).value());
}

}  // namespace

base::Result<ProfileSchema> GetContext(const RawProfile& profile) {
  // This lookup is exact, unlike the decoder's: a member spelled "@Context" would match when
  // decoding but counts as missing here.
  auto it = profile.find("@context");
  if (it == profile.end() || it->is_null()) {
    return base::Error("profile has no JSON-LD @context");
  }
  if (!it->is_string()) {
    return base::Error(
        fmt::format("JSON-LD @context of the profile is not text: got '{}'", GoTypeName(*it)));
  }
  return it->get<std::string>();
}

base::Result<TCPoolProfile> GetTCPoolProfile(const RawProfile& profile) {
  return typedProfile<TCPoolProfile>(profile, ProfileSchemaTCPool, "TCPoolProfile");
}

base::Result<RDPoolProfile> GetRDPoolProfile(const RawProfile& profile) {
  return typedProfile<RDPoolProfile>(profile, ProfileSchemaRDPool, "RDPoolProfile");
}

base::Result<SBPoolProfile> GetSBPoolProfile(const RawProfile& profile) {
  return typedProfile<SBPoolProfile>(profile, ProfileSchemaSBPool, "SBPoolProfile");
}

base::Result<DirPoolProfile> GetDirPoolProfile(const RawProfile& profile) {
  return typedProfile<DirPoolProfile>(profile, ProfileSchemaDirPool, "DirPoolProfile");
}

// The typed getter chosen here reads and compares the context again, so it stays usable on its
// own.
base::Result<ProfileObject> GetProfileObject(const RawProfile& profile) {
  base::Result<ProfileSchema> context = GetContext(profile);
  if (!context.ok()) return context.error();
  if (*context == ProfileSchemaDirPool) return asObject(GetDirPoolProfile(profile));
  if (*context == ProfileSchemaRDPool) return asObject(GetRDPoolProfile(profile));
  if (*context == ProfileSchemaSBPool) return asObject(GetSBPoolProfile(profile));
  if (*context == ProfileSchemaTCPool) return asObject(GetTCPoolProfile(profile));
  // Reached by any text that is not exactly one of the four constants, even if it differs only in
  // letter case.
  return base::Error(fmt::format("fallthrough on GetProfileObject type {}", *context));
}

}  // namespace ksvrsdk
