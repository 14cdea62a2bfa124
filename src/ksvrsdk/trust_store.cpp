/*
 * Chooses where trusted certificates come from and loads them into an OpenSSL context.
 * FindTrustLocations reaches the environment and the file system only through its two callbacks,
 * and LoadTrust passes the real ones. One chosen location that cannot be loaded fails the whole
 * load, with the source that chose it in the error.
 */
#include "ksvrsdk/trust_store.h"

#include <sys/stat.h>

#include <cstdlib>

#include <fmt/format.h>

namespace ksvrsdk {

TrustLocations FindTrustLocations(const std::function<std::string(const char*)>& lookup,
                                  const std::function<bool(const std::string&)>& exists) {
  TrustLocations found;
  const std::string file = lookup("SSL_CERT_FILE");
  const std::string dirs = lookup("SSL_CERT_DIR");
  // Paths named by variables are taken without asking `exists`, so a wrong one shows up as a load
  // error and not as a silent fallback to the system's files.
  if (!file.empty() || !dirs.empty()) {
    if (!file.empty()) found.files.push_back(file);
    size_t start = 0;
    while (start <= dirs.size() && !dirs.empty()) {
      const size_t colon = dirs.find(':', start);
      // After the last colon the count is huge and substr stops at the end of the text. Empty
      // pieces are skipped: "/a::/b" gives "/a" and "/b".
      const std::string dir = dirs.substr(start, colon - start);
      if (!dir.empty()) found.dirs.push_back(dir);
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
    found.source = !file.empty() && !dirs.empty() ? "SSL_CERT_FILE and SSL_CERT_DIR"
                   : !file.empty()                ? "SSL_CERT_FILE"
                                                  : "SSL_CERT_DIR";
    return found;
  }
  if (const std::string bundle = lookup("CURL_CA_BUNDLE"); !bundle.empty()) {
    found.files.push_back(bundle);
    found.source = "CURL_CA_BUNDLE";
    return found;
  }
  found.source = "the system's certificate files";
  for (const char* candidate : kDistributionFiles) {
    if (exists(candidate)) {
      found.files.emplace_back(candidate);
      break;
    }
  }
  for (const char* candidate : kDistributionDirs) {
    if (exists(candidate)) {
      found.dirs.emplace_back(candidate);
      break;
    }
  }
  return found;
}

base::Status LoadTrust(SSL_CTX* context) {
  const TrustLocations locations = FindTrustLocations(
      [](const char* name) {
        const char* value = std::getenv(name);
        // A std::string cannot be built from a null pointer, so an unset variable reads as empty.
        return std::string(value != nullptr ? value : "");
      },
      [](const std::string& path) {
        struct stat info {};
        // Succeeds for a path of any kind; whether it can be read as certificates shows only when
        // it is loaded.
        return ::stat(path.c_str(), &info) == 0;
      });
  if (locations.files.empty() && locations.dirs.empty()) {
    return base::Error(
        fmt::format("no trusted certificates: none of {} exists; set SSL_CERT_FILE or SSL_CERT_DIR",
                    fmt::join(kDistributionFiles, ", ")));
  }
  for (const std::string& file : locations.files) {
    if (SSL_CTX_load_verify_locations(context, file.c_str(), nullptr) != 1) {
      return base::Error(
          fmt::format("cannot read trusted certificates from {} ({})", file, locations.source));
    }
  }
  for (const std::string& dir : locations.dirs) {
    // OpenSSL looks up certificates in a directory by hash during verification, so success here
    // does not mean that it holds one.
    if (SSL_CTX_load_verify_locations(context, nullptr, dir.c_str()) != 1) {
      return base::Error(
          fmt::format("cannot use certificate directory {} ({})", dir, locations.source));
    }
  }
  return base::Status();
}

}  // namespace ksvrsdk
