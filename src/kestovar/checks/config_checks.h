// The plan-time checks of each resource type's whole configuration (its CheckConfigFunc):
// record data by record type, TTLs, blocks allowed once, and the pools' warnings. Each
// diagnostic names the resource type, the attribute and the value; unknown values pass.
#pragma once

#include <string>

#include "schema/host/diagnostics.h"
#include "schema/host/value.h"

namespace kestovar {

schema::Diagnostics CheckRecordConfig(const schema::Value& config);
schema::Diagnostics CheckTcpoolConfig(const schema::Value& config);
schema::Diagnostics CheckRdpoolConfig(const schema::Value& config);
schema::Diagnostics CheckDirpoolConfig(const schema::Value& config);

// A probe type (`type_name`) whose details block `block` is allowed once.
schema::Diagnostics CheckProbeConfig(const std::string& type_name, const std::string& block,
                                     const schema::Value& config);

}  // namespace kestovar
