// Checks of record data by record type, as DNS defines the data of each type. They run at plan
// time; types without checks pass.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "schema/host/diagnostics.h"

namespace kestovar {

// One thing a check found. The message follows the value in a sentence: `"999.1.1.1" is not
// an IPv4 address ...`. A warning is for data the service may still accept.
struct Finding {
  schema::Severity severity = schema::Severity::kError;
  std::string message;
};

// What is wrong with one record's data of `type` (letter case of the type ignored).
std::vector<Finding> CheckRdata(std::string_view type, std::string_view rdata);

// What is wrong with a record set of `type` holding `count` records (a CNAME holds one).
std::optional<Finding> CheckRdataCount(std::string_view type, size_t count);

// What is wrong with a domain name used as a target: empty, an empty label, a label over 63
// bytes or a name over 253 bytes.
std::optional<Finding> CheckDomainName(std::string_view name);

// What is wrong with a TTL: outside 0 to 2147483647.
std::optional<Finding> CheckTTLValue(int64_t ttl);

}  // namespace kestovar
