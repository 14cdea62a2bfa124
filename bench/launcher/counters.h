// The counters the preloaded library keeps in a file the launcher reads after the process ends
// (a shared mapping, so they survive an _exit).
#pragma once

#define KESTOVAR_BENCH_COUNTERS_ENV "KESTOVAR_BENCH_COUNTERS"

struct bench_counters {
  unsigned threads;
  unsigned tcp_connections;
};
