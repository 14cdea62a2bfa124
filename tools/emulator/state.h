// Everything the emulator holds, behind one mutex that every handler takes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "auth.h"
#include "directory.h"
#include "faults.h"
#include "options.h"
#include "pool_items.h"
#include "rate_limit.h"
#include "request_log.h"
#include "store.h"
#include "tasks.h"

namespace emulator {

struct Config {
  std::int64_t page_size = 100;
  std::int64_t token_lifetime = 3600;
  std::string schema_host;
  // The form of a probe create's "Location": "id" (the identifier alone), "path" (the probe's
  // path below the server) or "url" (absolute).
  std::string probe_location = "id";
  // Answers write record types with their number: "A (1)", "AAAA (28)".
  bool rrtype_codes = false;
};

struct Stats {
  std::int64_t token_grants = 0;
  std::int64_t requests = 0;
};

struct State {
  explicit State(const Options& options)
      : auth(options.users),
        config{options.page_size, options.token_lifetime, options.schema_host, "id",
               options.rrtype_codes},
        directory(options.users),
        store_file(options.store_file) {}

  std::mutex mu;
  // Set when the emulator is asked to stop; ends injected delays early so that it can.
  bool stopping = false;
  std::condition_variable stopping_changed;
  Auth auth;
  Config config;
  Store store;
  Directory directory;
  PoolItems pool_items;
  std::string store_file;  // none: the record sets live in memory only
  Tasks tasks;
  AsyncMode async;
  Faults faults;
  RateLimit rate_limit;
  RequestLog log;
  Stats stats;
};

}  // namespace emulator
