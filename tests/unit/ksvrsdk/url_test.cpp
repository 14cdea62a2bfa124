#include <gtest/gtest.h>

#include "fake_service.h"
#include "ksvrsdk/password/password.h"
#include "ksvrsdk/url.h"

namespace ksvrsdk {
namespace {

using testing::Answer;

TEST(TokenURLTest, UsesBaseTextUnchanged) {
  EXPECT_EQ(password::TokenURL("https://host/"), "https://host//v1/authorization/token");
  EXPECT_EQ(password::TokenURL("https://host"), "https://host/v1/authorization/token");
  const auto config = password::NewConfig("u", "p", "https://host/api");
  EXPECT_EQ(config.Endpoint.TokenURL, "https://host/api/v1/authorization/token");
  EXPECT_EQ(config.Endpoint.AuthURL, "");
  EXPECT_EQ(config.ClientID, "");
  EXPECT_TRUE(config.Scopes.empty());
}

TEST(URLTest, ParseAndRender) {
  struct Case {
    std::string text;
    std::string host;
    std::string path;
    std::string query;
    std::string rendered;
  };
  const Case cases[] = {
      {"https://host/", "host", "/", "", "https://host/"},
      {"http://127.0.0.1:8080/a%20b?x=1&y", "127.0.0.1:8080", "/a b", "x=1&y",
       "http://127.0.0.1:8080/a%20b?x=1&y"},
      {"https://[::1]:9/p", "[::1]:9", "/p", "", "https://[::1]:9/p"},
  };
  for (const auto& c : cases) {
    auto url = URL::Parse(c.text);
    ASSERT_TRUE(url.ok()) << c.text << ": " << url.error().message();
    EXPECT_EQ(url->Host, c.host) << c.text;
    EXPECT_EQ(url->Path, c.path) << c.text;
    EXPECT_EQ(url->RawQuery, c.query) << c.text;
    EXPECT_EQ(url->String(), c.rendered) << c.text;
  }
}

TEST(URLTest, ParseErrors) {
  for (const char* text : {"", "no scheme here", "https://host:99999999/"}) {
    auto url = URL::Parse(text);
    ASSERT_FALSE(url.ok()) << text;
    EXPECT_EQ(url.error().message().rfind("parse \"", 0), 0u) << url.error().message();
  }
  EXPECT_EQ(URL::Parse("https://bob:urlpass@host:99999999/")
                .error()
                .message()
                .rfind("parse \"https://bob:xxxxx@host:99999999/\": ", 0),
            0u);
}

TEST(URLTest, EscapedPathKeepsPathCharacters) {
  URL url;
  url.Path = "/v1/zones/zone1./rrsets/TXT/a b%c?d#e/ü/$&+,:;=@-_.~";
  EXPECT_EQ(url.EscapedPath(), "/v1/zones/zone1./rrsets/TXT/a%20b%25c%3Fd%23e/%C3%BC/$&+,:;=@-_.~");
}

TEST(URLTest, RedactsPasswordOnly) {
  EXPECT_EQ(RedactURL("https://u:secret@host/p?q=a:b@c"), "https://u:xxxxx@host/p?q=a:b@c");
  EXPECT_EQ(RedactURL("https://u@host/p"), "https://u@host/p");
  EXPECT_EQ(RedactURL("https://host/p?x=a:b@c"), "https://host/p?x=a:b@c");
}

class RequestURLTest : public testing::FakeServiceTest {};

TEST_F(RequestURLTest, BaseURLForms) {
  struct Case {
    std::string base;
    std::string uri;
    std::string url;
  };
  const Case cases[] = {
      {"https://host/", "zones/zone1./rrsets", "https://host/v1/zones/zone1./rrsets"},
      {"https://host", "zones/z/rrsets", "https://host/v1/zones/z/rrsets"},
      {"https://host/api", "tasks/1", "https://host/apiv1/tasks/1"},
      {"https://host/api/", "tasks/1", "https://host/api/v1/tasks/1"},
      {"https://host/?keep=1", "tasks/1", "https://host/v1/tasks/1?keep=1"},
      {"https://host/?drop=1", "zones/z/rrsets/A/app?offset=0",
       "https://host/v1/zones/z/rrsets/A/app?offset=0"},
      {"https://host/", "tasks?sort=NAME&query=a b&offset=0",
       "https://host/v1/tasks?sort=NAME&query=a b&offset=0"},
      {"https://host/", "zones/z/rrsets/TXT/a b", "https://host/v1/zones/z/rrsets/TXT/a%20b"},
  };
  for (const auto& c : cases) {
    Start([](const HTTPRequest&) { return Answer(200, "{}"); }, c.base);
    auto request = client_->NewRequest("GET", c.uri, std::nullopt);
    ASSERT_TRUE(request.ok());
    EXPECT_EQ(request->url, c.url) << c.base << " + " << c.uri;
  }
}

TEST_F(RequestURLTest, HeadersAndBody) {
  Start([](const HTTPRequest&) { return Answer(200, "{}"); });
  auto get = client_->NewRequest("GET", "tasks/1", std::nullopt);
  ASSERT_TRUE(get.ok());
  EXPECT_EQ(get->body, "");
  const Headers expected = {{"Content-Type", "application/json"},
                            {"Accept", "application/json"},
                            {"User-Agent", "ksvrsdk/0.1"}};
  EXPECT_EQ(get->headers, expected);
  auto post = client_->NewRequest("POST", "x", nlohmann::ordered_json{{"b", "<&>"}, {"a", 1}});
  ASSERT_TRUE(post.ok());
  EXPECT_EQ(post->body, "{\"b\":\"\\u003c\\u0026\\u003e\",\"a\":1}\n");
}

TEST(NewClientTest, RejectsUnparsableBaseURL) {
  auto client = NewClient("u", "p", "::not a url");
  ASSERT_FALSE(client.ok());
  EXPECT_NE(client.error().message().find("::not a url"), std::string::npos);
}

}  // namespace
}  // namespace ksvrsdk
