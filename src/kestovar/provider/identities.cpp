/*
 * Fixes which attributes identify an object of each of six resource types, and in which order; the
 * shared constants give an attribute the same name and description wherever it appears.
 */
#include "kestovar/provider/identities.h"

namespace kestovar {

namespace {

const schema::IdentityAttribute kZone{"zone", "The zone, as the configuration writes it."};
const schema::IdentityAttribute kName{"name", "The owner name, as the configuration writes it."};
const schema::IdentityAttribute kType{"type", "The record type."};
const schema::IdentityAttribute kProbeId{"id", "The service's identifier of the probe."};

}  // namespace

std::map<std::string, schema::IdentitySchema> ResourceIdentities() {
  // The two pools without a record type are the ones move_state.cpp treats as "A" record sets, so
  // zone and name suffice.
  return {
      {"kestovar_record", {0, {kZone, kName, kType}}},
      {"kestovar_tcpool", {0, {kZone, kName}}},
      {"kestovar_rdpool", {0, {kZone, kName}}},
      {"kestovar_dirpool", {0, {kZone, kName, kType}}},
      {"kestovar_probe_ping", {0, {kZone, kName, kProbeId}}},
      {"kestovar_probe_http", {0, {kZone, kName, kProbeId}}},
  };
}

}  // namespace kestovar
