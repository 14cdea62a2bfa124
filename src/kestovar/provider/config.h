// The provider configuration and the service client built from it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/result.h"
#include "ksvrsdk/ksvrsdk.h"

namespace kestovar {

// The service's public REST endpoint, used when neither `baseurl` nor KESTOVAR_BASEURL is set.
inline constexpr const char* kDefaultBaseURL = "https://api.kestovar.com/";
// The longest one request to the service may take, in seconds, unless configured otherwise.
inline constexpr int64_t kDefaultRequestTimeout = 300;
// The memory in MiB that the answers being read may take at once, unless configured otherwise.
inline constexpr int64_t kDefaultAnswerMemoryLimit = ksvrsdk::kDefaultAnswerMemoryLimit >> 20;

struct Config {
  std::string Username;
  std::string Password;
  std::string BaseURL;
  // Seconds one request may take in all (connecting, sending, waiting, reading).
  int64_t RequestTimeout = kDefaultRequestTimeout;
  // Requests per second for the whole process; 0: none until the service answers 429.
  int64_t MaxRequestsPerSecond = 0;
  // Times one request is sent again after an answer that says "not now".
  int64_t MaxRetries = ksvrsdk::kDefaultMaxRetries;
  // Lets BaseURL be http:// to a host that is not this machine (password and tokens unencrypted).
  bool AllowUnencryptedHTTP = false;
  // Reads of the current state served from one listing per zone.
  bool ZoneSnapshots = true;
  // MiB that the answers being read may take at once, for the whole process.
  int64_t AnswerMemoryLimit = kDefaultAnswerMemoryLimit;

  // Builds the one client every resource operation shares. No request is sent here. An http://
  // BaseURL to anything but a loopback address is refused unless AllowUnencryptedHTTP.
  base::Result<std::shared_ptr<ksvrsdk::Client>> Client() const;
};

}  // namespace kestovar
