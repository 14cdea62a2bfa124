// libcurl, loaded when the client first needs it: a provider process that only answers schema
// and validation calls never maps libcurl and the many libraries it pulls in. Each libcurl
// function the client calls is defined here and forwards to the loaded library, so the rest of
// the client uses the plain libcurl API. When libcurl cannot be loaded, handles are stand-ins
// whose every operation fails with the reason, so the error a request or a URL parse reports
// names the missing library.
#include <curl/curl.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

// KESTOVAR_LIBCURL names another libcurl to load (a file name or path) where the system's
// is elsewhere.
constexpr const char* kDefaultLibrary = "libcurl.so.4";

// An empty variable counts as unset. Only load() asks, once per process, so changing the variable
// after the first libcurl call has no effect.
std::string libraryName() {
  const char* name = std::getenv("KESTOVAR_LIBCURL");
  return name != nullptr && *name != '\0' ? name : kDefaultLibrary;
}

// The loaded functions, or the reason there are none to use. The pointers may be called only while
// ok() is true: after a failed dlopen all are null, and after a missing symbol at least one is.
struct Library {
  std::string error;  // none: loaded
  CURLcode (*global_init)(long) = nullptr;
  CURL* (*easy_init)() = nullptr;
  void (*easy_cleanup)(CURL*) = nullptr;
  void (*easy_reset)(CURL*) = nullptr;
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*easy_perform)(CURL*) = nullptr;
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
  const char* (*easy_strerror)(CURLcode) = nullptr;
  curl_slist* (*slist_append)(curl_slist*, const char*) = nullptr;
  void (*slist_free_all)(curl_slist*) = nullptr;
  void (*free)(void*) = nullptr;
  CURLU* (*url)() = nullptr;
  void (*url_cleanup)(CURLU*) = nullptr;
  CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int) = nullptr;
  CURLUcode (*url_get)(CURLU*, CURLUPart, char**, unsigned int) = nullptr;
  const char* (*url_strerror)(CURLUcode) = nullptr;
  CURLM* (*multi_init)() = nullptr;
  CURLMcode (*multi_cleanup)(CURLM*) = nullptr;
  CURLMcode (*multi_add_handle)(CURLM*, CURL*) = nullptr;
  CURLMcode (*multi_remove_handle)(CURLM*, CURL*) = nullptr;
  CURLMcode (*multi_perform)(CURLM*, int*) = nullptr;
  CURLMsg* (*multi_info_read)(CURLM*, int*) = nullptr;
  CURLMcode (*multi_poll)(CURLM*, curl_waitfd[], unsigned int, int, int*) = nullptr;
  CURLMcode (*multi_wakeup)(CURLM*) = nullptr;

  bool ok() const { return error.empty(); }
};

// What curl_global_init asked for; applied when the library is loaded.
std::atomic<long> global_flags{CURL_GLOBAL_DEFAULT};

// F is deduced from the Library member, so the signature declared there is the one the symbol is
// called with; dlsym cannot check it. Only the first missing name is kept as the error, though the
// later lookups still run.
template <class F>
void resolve(void* handle, const char* name, F* out, const std::string& library,
             std::string* error) {
  *out = reinterpret_cast<F>(dlsym(handle, name));
  if (*out == nullptr && error->empty()) *error = "cannot use " + library + ": it has no " + name;
}

// Opens the library, resolves every function and initialises it, in that order; any failure comes
// back as Library::error. The handle is never closed, which keeps the resolved pointers valid for
// the life of the process.
Library load() {
  Library lib;
  const std::string name = libraryName();
  // Lazy binding: libcurl and the ~30 libraries it pulls in bind only the functions called.
  void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror may return null, and a std::string must not be built from null, so the library name
    // stands in as the reason.
    const char* reason = dlerror();
    lib.error = "cannot load libcurl, which the provider needs for its requests: " +
                std::string(reason != nullptr ? reason : name.c_str());
    return lib;
  }
  auto r = [&](const char* symbol, auto* out) { resolve(handle, symbol, out, name, &lib.error); };
  r("curl_global_init", &lib.global_init);
  r("curl_easy_init", &lib.easy_init);
  r("curl_easy_cleanup", &lib.easy_cleanup);
  r("curl_easy_reset", &lib.easy_reset);
  r("curl_easy_setopt", &lib.easy_setopt);
  r("curl_easy_perform", &lib.easy_perform);
  r("curl_easy_getinfo", &lib.easy_getinfo);
  r("curl_easy_strerror", &lib.easy_strerror);
  r("curl_slist_append", &lib.slist_append);
  r("curl_slist_free_all", &lib.slist_free_all);
  r("curl_free", &lib.free);
  r("curl_url", &lib.url);
  r("curl_url_cleanup", &lib.url_cleanup);
  r("curl_url_set", &lib.url_set);
  r("curl_url_get", &lib.url_get);
  r("curl_url_strerror", &lib.url_strerror);
  r("curl_multi_init", &lib.multi_init);
  r("curl_multi_cleanup", &lib.multi_cleanup);
  r("curl_multi_add_handle", &lib.multi_add_handle);
  r("curl_multi_remove_handle", &lib.multi_remove_handle);
  r("curl_multi_perform", &lib.multi_perform);
  r("curl_multi_info_read", &lib.multi_info_read);
  r("curl_multi_poll", &lib.multi_poll);
  r("curl_multi_wakeup", &lib.multi_wakeup);
  // The ok() test comes first because global_init itself may be one of the missing symbols. The
  // flags are those of the last curl_global_init before this point, or the default.
  if (lib.ok() && lib.global_init(global_flags.load()) != CURLE_OK) {
    lib.error = "cannot initialise " + name;
  }
  return lib;
}

const Library& library() {
  // A function-local static is initialised once even when several threads arrive together. A
  // failed load is kept as well: it is not tried again in this process.
  static const Library lib = load();
  return lib;
}

// The stand-in easy handle: it keeps only the error buffer, to explain the failure there.
struct StandIn {
  char* error_buffer = nullptr;
};

// Valid only when the library failed to load; a real handle read as a StandIn would be
// misinterpreted.
StandIn* standIn(CURL* handle) { return static_cast<StandIn*>(handle); }

// Fills a stand-in's error buffer with the reason libcurl is missing.
void explain(StandIn* handle, const std::string& error) {
  if (handle == nullptr || handle->error_buffer == nullptr) return;
  // strncpy leaves no terminator when the text fills its count, hence the explicit one. With
  // CURL_ERROR_SIZE at 256, at most 255 characters of the reason are kept.
  std::strncpy(handle->error_buffer, error.c_str(), CURL_ERROR_SIZE - 1);
  handle->error_buffer[CURL_ERROR_SIZE - 1] = '\0';
}

// The stand-in multi handle: a transfer added to it ends at once, failed.
struct StandInMulti {
  // The one transfer held, not owned; null before an add and after a remove.
  CURL* easy = nullptr;
  // Keeps the completion message from being handed out twice.
  bool reported = false;
  // Storage for the message that curl_multi_info_read points to, so it must live as long as the
  // handle.
  CURLMsg done{};
};

StandInMulti* standInMulti(CURLM* handle) { return static_cast<StandInMulti*>(handle); }

}  // namespace

extern "C" {

// Only remembers the flags, so calling it at startup does not load libcurl. Success here says
// nothing about whether the library can be loaded, and a call after loading changes nothing.
CURLcode curl_global_init(long flags) {
  global_flags.store(flags);
  return CURLE_OK;
}

CURL* curl_easy_init() {
  const Library& lib = library();
  return lib.ok() ? lib.easy_init() : new (std::nothrow) StandIn();
}

void curl_easy_cleanup(CURL* handle) {
  const Library& lib = library();
  if (lib.ok()) {
    lib.easy_cleanup(handle);
  } else {
    delete standIn(handle);
  }
}

void curl_easy_reset(CURL* handle) {
  const Library& lib = library();
  if (lib.ok()) {
    lib.easy_reset(handle);
  } else {
    // Resetting drops the buffer like any other option, so later failures write no text until it
    // is set again.
    standIn(handle)->error_buffer = nullptr;
  }
}

// The argument's type follows from the option's number range, as libcurl itself reads it.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  const Library& lib = library();
  va_list args;
  va_start(args, option);
  CURLcode rc = CURLE_FAILED_INIT;
  if (!lib.ok()) {
    if (option == CURLOPT_ERRORBUFFER) standIn(handle)->error_buffer = va_arg(args, char*);
  } else if (option < CURLOPTTYPE_OBJECTPOINT) {
    // Each branch tests only an upper bound, so the ranges must stay in ascending order.
    // CURLOPT_URL is 10002: not below 10000, but below 20000, so it is read as a pointer. Reading
    // an argument with the wrong type would be undefined behaviour.
    rc = lib.easy_setopt(handle, option, va_arg(args, long));
  } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
    rc = lib.easy_setopt(handle, option, va_arg(args, void*));
  } else if (option < CURLOPTTYPE_OFF_T) {
    rc = lib.easy_setopt(handle, option, va_arg(args, void (*)()));
  } else if (option < CURLOPTTYPE_BLOB) {
    rc = lib.easy_setopt(handle, option, va_arg(args, curl_off_t));
  } else {
    rc = lib.easy_setopt(handle, option, va_arg(args, void*));
  }
  va_end(args);
  return rc;
}

CURLcode curl_easy_perform(CURL* handle) {
  const Library& lib = library();
  if (lib.ok()) return lib.easy_perform(handle);
  // The reason goes into the caller's error buffer, where a failed request's details are looked
  // for.
  explain(standIn(handle), lib.error);
  return CURLE_FAILED_INIT;
}

CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
  const Library& lib = library();
  if (!lib.ok()) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, info);
  // libcurl takes a pointer to the result for every kind of info, so void* can carry them all.
  CURLcode rc = lib.easy_getinfo(handle, info, va_arg(args, void*));
  va_end(args);
  return rc;
}

const char* curl_easy_strerror(CURLcode code) {
  const Library& lib = library();
  // Without the library, every code gives the loading error. The text belongs to the static
  // Library, so the caller must not free it.
  return lib.ok() ? lib.easy_strerror(code) : lib.error.c_str();
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
  const Library& lib = library();
  // Null is libcurl's own sign of a failed append; the list passed in is then still the caller's.
  return lib.ok() ? lib.slist_append(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
  const Library& lib = library();
  // Without the library no list was ever made, so there is nothing to free.
  if (lib.ok()) lib.slist_free_all(list);
}

void curl_free(void* p) {
  const Library& lib = library();
  if (lib.ok()) lib.free(p);
}

CURLU* curl_url() {
  const Library& lib = library();
  return lib.ok() ? lib.url() : reinterpret_cast<CURLU*>(new (std::nothrow) StandIn());
}

void curl_url_cleanup(CURLU* handle) {
  const Library& lib = library();
  if (lib.ok()) {
    lib.url_cleanup(handle);
  } else {
    delete reinterpret_cast<StandIn*>(handle);
  }
}

CURLUcode curl_url_set(CURLU* handle, CURLUPart what, const char* part, unsigned int flags) {
  const Library& lib = library();
  // The code only marks failure; curl_url_strerror turns it into the reason libcurl could not be
  // loaded.
  return lib.ok() ? lib.url_set(handle, what, part, flags) : CURLUE_OUT_OF_MEMORY;
}

CURLUcode curl_url_get(CURLU* handle, CURLUPart what, char** part, unsigned int flags) {
  const Library& lib = library();
  return lib.ok() ? lib.url_get(handle, what, part, flags) : CURLUE_OUT_OF_MEMORY;
}

const char* curl_url_strerror(CURLUcode code) {
  const Library& lib = library();
  return lib.ok() ? lib.url_strerror(code) : lib.error.c_str();
}

CURLM* curl_multi_init() {
  const Library& lib = library();
  return lib.ok() ? lib.multi_init() : new (std::nothrow) StandInMulti();
}

CURLMcode curl_multi_cleanup(CURLM* handle) {
  const Library& lib = library();
  if (lib.ok()) return lib.multi_cleanup(handle);
  // The easy handle is not deleted with it; its owner still calls curl_easy_cleanup.
  delete standInMulti(handle);
  return CURLM_OK;
}

CURLMcode curl_multi_add_handle(CURLM* handle, CURL* easy) {
  const Library& lib = library();
  if (lib.ok()) return lib.multi_add_handle(handle, easy);
  *standInMulti(handle) = StandInMulti{easy};
  return CURLM_OK;
}

CURLMcode curl_multi_remove_handle(CURLM* handle, CURL* easy) {
  const Library& lib = library();
  if (lib.ok()) return lib.multi_remove_handle(handle, easy);
  // From here on curl_multi_info_read has nothing to report and curl_multi_perform nothing to
  // explain.
  standInMulti(handle)->easy = nullptr;
  return CURLM_OK;
}

CURLMcode curl_multi_perform(CURLM* handle, int* running) {
  const Library& lib = library();
  if (lib.ok()) return lib.multi_perform(handle, running);
  // Writes the reason before the completion is reported. With zero transfers running, a caller's
  // loop goes on to read the messages instead of waiting.
  explain(standIn(standInMulti(handle)->easy), lib.error);
  *running = 0;
  return CURLM_OK;
}

CURLMsg* curl_multi_info_read(CURLM* handle, int* queued) {
  const Library& lib = library();
  if (lib.ok()) return lib.multi_info_read(handle, queued);
  StandInMulti* multi = standInMulti(handle);
  *queued = 0;
  if (multi->easy == nullptr || multi->reported) return nullptr;
  multi->reported = true;
  multi->done.msg = CURLMSG_DONE;
  multi->done.easy_handle = multi->easy;
  multi->done.data.result = CURLE_FAILED_INIT;
  return &multi->done;
}

CURLMcode curl_multi_poll(CURLM* handle, curl_waitfd extra[], unsigned int count, int timeout_ms,
                          int* ready) {
  const Library& lib = library();
  return lib.ok() ? lib.multi_poll(handle, extra, count, timeout_ms, ready) : CURLM_OK;
}

CURLMcode curl_multi_wakeup(CURLM* handle) {
  const Library& lib = library();
  return lib.ok() ? lib.multi_wakeup(handle) : CURLM_OK;
}

}  // extern "C"
