// Decoding of the typed details records. Like the service's own decoder, a member of the wrong
// type does not stop the decoding: the other members are still read and the first error is
// returned beside the partly filled record.
#pragma once

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "ksvrsdk/probe/probe.h"

namespace ksvrsdk {

base::Status DecodeDetails(const nlohmann::json& j, PingProbeDetailsDTO* out);
base::Status DecodeDetails(const nlohmann::json& j, HTTPProbeDetailsDTO* out);
base::Status DecodeDetails(const nlohmann::json& j, DNSProbeDetailsDTO* out);
base::Status DecodeDetails(const nlohmann::json& j, FTPProbeDetailsDTO* out);
base::Status DecodeDetails(const nlohmann::json& j, SMTPProbeDetailsDTO* out);
base::Status DecodeDetails(const nlohmann::json& j, SMTPSENDProbeDetailsDTO* out);
base::Status DecodeDetails(const nlohmann::json& j, TCPProbeDetailsDTO* out);

}  // namespace ksvrsdk
