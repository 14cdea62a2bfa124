/*
 * Builds proxy settings from made-up environment variables and checks which proxy, if any, is
 * chosen for a URL. The helper settings supplies the variables through a lookup callback, so the
 * real process environment plays no part, and chosen reduces each result to one comparable text. A
 * table covers variable precedence, bypass rules and rejected proxy URLs; a separate test covers
 * credentials carried in the proxy URL.
 */
#include "ksvrsdk/proxy_settings.h"

#include <gtest/gtest.h>

#include <map>

namespace ksvrsdk {
namespace {

// An unset variable reads as empty text. The callback refers to env, which may be a temporary map,
// so it is valid only while that map lives and must not be kept for later use.
ProxySettings settings(const std::map<std::string, std::string>& env) {
  return ProxySettings::FromEnvironment([&](const char* name) {
    const auto it = env.find(name);
    return it == env.end() ? std::string() : it->second;
  });
}

// The proxy chosen for a URL, as "host:port", or "direct".
std::string chosen(const ProxySettings& s, const std::string& scheme, const std::string& host,
                   const std::string& port) {
  // The result has three outcomes: an error, success without a proxy, and success with one. The
  // error has to be ruled out before the optional inside is examined.
  auto proxy = s.For(scheme, host, port);
  if (!proxy.ok()) return "error: " + proxy.error().message();
  return *proxy ? (*proxy)->host + ":" + (*proxy)->port : "direct";
}

TEST(ProxySettingsTest, ChoosesAsTheHostDoes) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string scheme, host, port, want;
  };
  // One value has no scheme but a port, the other a scheme but no port; the latter is expected to
  // default to port 80.
  const std::map<std::string, std::string> both = {{"HTTPS_PROXY", "secure.proxy:3128"},
                                                   {"HTTP_PROXY", "http://plain.proxy"}};
  const Case cases[] = {
      {{}, "https", "api.example.com", "443", "direct"},
      {both, "https", "api.example.com", "443", "secure.proxy:3128"},
      {both, "http", "api.example.com", "80", "plain.proxy:80"},
      {{{"HTTP_PROXY", "plain.proxy:1"}}, "https", "api.example.com", "443", "direct"},
      {{{"https_proxy", "lower:1"}}, "https", "a.example", "443", "lower:1"},
      {{{"HTTPS_PROXY", "upper:1"}, {"https_proxy", "lower:1"}},
       "https",
       "a.example",
       "443",
       "upper:1"},
      // Loopback never goes through a proxy.
      {both, "https", "localhost", "443", "direct"},
      {both, "https", "127.0.0.1", "8443", "direct"},
      {both, "https", "::1", "8443", "direct"},
      {{{"HTTPS_PROXY", "p:1"}, {"NO_PROXY", "*"}}, "https", "a.example", "443", "direct"},
      // A name matches itself and the names below it; a leading dot only those below.
      {{{"HTTPS_PROXY", "p:1"}, {"NO_PROXY", "example.com"}},
       "https",
       "example.com",
       "443",
       "direct"},
      {{{"HTTPS_PROXY", "p:1"}, {"NO_PROXY", "example.com"}},
       "https",
       "API.example.com",
       "443",
       "direct"},
      {{{"HTTPS_PROXY", "p:1"}, {"NO_PROXY", "example.com"}},
       "https",
       "badexample.com",
       "443",
       "p:1"},
      {{{"HTTPS_PROXY", "p:1"}, {"NO_PROXY", ".example.com"}},
       "https",
       "example.com",
       "443",
       "p:1"},
      {{{"HTTPS_PROXY", "p:1"}, {"NO_PROXY", " *.example.com , other"}},
       "https",
       "a.example.com",
       "443",
       "direct"},
      {{{"HTTPS_PROXY", "p:1"}, {"NO_PROXY", "example.com:8443"}},
       "https",
       "example.com",
       "443",
       "p:1"},
      {{{"HTTPS_PROXY", "p:1"}, {"NO_PROXY", "example.com:8443"}},
       "https",
       "example.com",
       "8443",
       "direct"},
      {{{"HTTPS_PROXY", "p:1"}, {"no_proxy", "10.0.0.0/8,2001:db8::/32"}},
       "https",
       "10.1.2.3",
       "443",
       "direct"},
      {{{"HTTPS_PROXY", "p:1"}, {"NO_PROXY", "10.0.0.0/8,2001:db8::/32"}},
       "https",
       "2001:db8::5",
       "443",
       "direct"},
      {{{"HTTPS_PROXY", "p:1"}, {"NO_PROXY", "10.0.0.0/8"}}, "https", "11.0.0.1", "443", "p:1"},
      {{{"HTTPS_PROXY", "p:1"}, {"NO_PROXY", "[2001:db8::1]:443"}},
       "https",
       "2001:db8::1",
       "443",
       "direct"},
      {{{"HTTPS_PROXY", "http://[fd00::1]:3128/"}}, "https", "a.example", "443", "fd00::1:3128"},
      {{{"HTTPS_PROXY", "socks5://p:1"}},
       "https",
       "a.example",
       "443",
       "error: HTTPS_PROXY: proxy scheme \"socks5\" is not supported (only http)"},
      {{{"HTTPS_PROXY", "http://p:99999"}},
       "https",
       "a.example",
       "443",
       "error: HTTPS_PROXY: parse \"http://p:99999\": invalid port \":99999\" after host"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chosen(settings(c.env), c.scheme, c.host, c.port), c.want)
        << c.scheme << "://" << c.host << ":" << c.port;
  }
}

// User and password are split at the literal colon and percent-decoded before being joined again:
// al%40x gives al@x and s%3Acret gives s:cret. Decoding before the split would make the colon
// inside the password ambiguous.
TEST(ProxySettingsTest, UserInformationBecomesABasicCredential) {
  auto proxy =
      settings({{"HTTPS_PROXY", "http://al%40x:s%3Acret@p:8080"}}).For("https", "h", "443");
  // Both checks are needed before the double dereference: the lookup must succeed and must also
  // have found a proxy.
  ASSERT_TRUE(proxy.ok() && *proxy);
  // base64("al@x:s:cret")
  EXPECT_EQ((*proxy)->authorization, "Basic YWxAeDpzOmNyZXQ=");
  // Without user information the authorization stays empty, rather than encoding an empty user and
  // password.
  auto bare = settings({{"HTTPS_PROXY", "p:8080"}}).For("https", "h", "443");
  ASSERT_TRUE(bare.ok() && *bare);
  EXPECT_EQ((*bare)->authorization, "");
}

}  // namespace
}  // namespace ksvrsdk
