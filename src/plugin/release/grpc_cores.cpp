// Linked into the release build with gRPC's static archives and
// `--wrap=gpr_cpu_num_cores,--wrap=gpr_cpu_current_cpu`. gRPC sizes its event-engine thread
// pool, executor, timer and statistics shards by the machine's core count, with no setting to
// change it: on a 16-core machine a plug-in process would start 16 event-engine threads to serve
// one host connection. Our calls run on our own serving threads (call_server.h), so gRPC's
// internal work is sized as for two cores. The current core, which indexes the per-core shards,
// is folded into that range.
namespace {
constexpr unsigned kCores = 2;
}

// The linker names these.
// NOLINTBEGIN(readability-identifier-naming)
extern "C" unsigned __real_gpr_cpu_current_cpu();

extern "C" unsigned __wrap_gpr_cpu_num_cores() { return kCores; }

extern "C" unsigned __wrap_gpr_cpu_current_cpu() { return __real_gpr_cpu_current_cpu() % kCores; }
// NOLINTEND(readability-identifier-naming)
