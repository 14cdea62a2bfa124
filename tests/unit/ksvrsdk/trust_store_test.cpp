#include "ksvrsdk/trust_store.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace ksvrsdk {
namespace {

TEST(TrustStoreTest, OrderOfPrecedence) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::set<std::string> present;
    std::vector<std::string> files, dirs;
    std::string source;
  };
  const std::set<std::string> debian = {"/etc/ssl/certs/ca-certificates.crt", "/etc/ssl/certs"};
  const Case cases[] = {
      {"file overrides everything",
       {{"SSL_CERT_FILE", "/f.pem"}, {"CURL_CA_BUNDLE", "/c.pem"}},
       debian,
       {"/f.pem"},
       {},
       "SSL_CERT_FILE"},
      {"dirs split at colons",
       {{"SSL_CERT_DIR", "/a::/b"}},
       debian,
       {},
       {"/a", "/b"},
       "SSL_CERT_DIR"},
      {"file and dirs",
       {{"SSL_CERT_FILE", "/f.pem"}, {"SSL_CERT_DIR", "/d"}},
       {},
       {"/f.pem"},
       {"/d"},
       "SSL_CERT_FILE and SSL_CERT_DIR"},
      {"the earlier variable",
       {{"CURL_CA_BUNDLE", "/c.pem"}},
       debian,
       {"/c.pem"},
       {},
       "CURL_CA_BUNDLE"},
      {"Debian",
       {},
       debian,
       {"/etc/ssl/certs/ca-certificates.crt"},
       {"/etc/ssl/certs"},
       "the system's certificate files"},
      {"RHEL",
       {},
       {"/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem", "/etc/pki/tls/certs"},
       {"/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem"},
       {"/etc/pki/tls/certs"},
       "the system's certificate files"},
      {"Alpine",
       {},
       {"/etc/ssl/cert.pem"},
       {"/etc/ssl/cert.pem"},
       {},
       "the system's certificate files"},
      {"nothing", {}, {}, {}, {}, "the system's certificate files"},
  };
  for (const Case& c : cases) {
    const TrustLocations found = FindTrustLocations(
        [&](const char* name) {
          const auto it = c.env.find(name);
          return it == c.env.end() ? std::string() : it->second;
        },
        [&](const std::string& path) { return c.present.count(path) > 0; });
    EXPECT_EQ(found.files, c.files) << c.name;
    EXPECT_EQ(found.dirs, c.dirs) << c.name;
    EXPECT_EQ(found.source, c.source) << c.name;
  }
}

}  // namespace
}  // namespace ksvrsdk
