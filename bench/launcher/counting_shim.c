// Preloaded into a provider process: counts the threads it creates and the TCP connections it
// opens, in the shared file named by KESTOVAR_BENCH_COUNTERS.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include "counters.h"

// Interposes on two libc calls: its own pthread_create and connect bump a counter, then pass the
// call on to the definition that RTLD_NEXT finds. A constructor maps the counter file first; while
// the pointer is null, both wrappers only forward.
static struct bench_counters* counters;

__attribute__((constructor)) static void mapCounters(void) {
  const char* path = getenv(KESTOVAR_BENCH_COUNTERS_ENV);
  if (path == NULL) return;
  // No O_CREAT: the file must already exist and be large enough for the struct, since touching a
  // mapped page past its end raises SIGBUS.
  int fd = open(path, O_RDWR);
  if (fd < 0) return;
  void* p = mmap(NULL, sizeof *counters, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (p != MAP_FAILED) counters = p;
}

typedef int (*create_fn)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
typedef int (*connect_fn)(int, const struct sockaddr*, socklen_t);

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                   void* arg) {
  static create_fn real;
  if (real == NULL) real = (create_fn)dlsym(RTLD_NEXT, "pthread_create");
  // Counted before the call is made, so a failed creation counts too.
  if (counters != NULL) __atomic_add_fetch(&counters->threads, 1, __ATOMIC_RELAXED);
  return real(thread, attr, start, arg);
}

int connect(int fd, const struct sockaddr* addr, socklen_t len) {
  static connect_fn real;
  if (real == NULL) real = (connect_fn)dlsym(RTLD_NEXT, "connect");
  if (counters != NULL && addr != NULL &&
      (addr->sa_family == AF_INET || addr->sa_family == AF_INET6)) {
    __atomic_add_fetch(&counters->tcp_connections, 1, __ATOMIC_RELAXED);
  }
  return real(fd, addr, len);
}
