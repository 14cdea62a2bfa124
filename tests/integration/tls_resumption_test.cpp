/*
 * Sends three requests through one transport to a local TLS server and reads from the server's
 * counters how many handshakes took place and how many resumed a session.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <fmt/format.h>

#include "ksvrsdk/http.h"
#include "support/temp_dir.h"
#include "support/tls_server.h"

namespace ksvrsdk {
namespace {

// New connections to an origin resume the session of an earlier verified one.
TEST(TLSResumptionTest, NewConnectionsResumeTheSessionOfAnEarlierOne) {
  testsupport::TLSServer server;
  ASSERT_TRUE(server.ok());
  testsupport::TempDir dir;
  const std::string trust = dir.path() + "/server.pem";
  // The temporary stream closes at the end of this statement, so the certificate is on disk before
  // the transport needs it.
  std::ofstream(trust) << server.CertificatePEM();
  ::setenv("SSL_CERT_FILE", trust.c_str(), 1);
  std::shared_ptr<Transport> transport = NewHTTPTransport();
  HTTPRequest request;
  request.method = "GET";
  request.url = fmt::format("https://127.0.0.1:{}/v1/x", server.port());
  for (int i = 0; i < 3; ++i) {
    auto answer = transport->RoundTrip(request);
    ASSERT_TRUE(answer.ok()) << answer.error().message();
    EXPECT_EQ((*answer)->status_code, 200);
  }
  ::unsetenv("SSL_CERT_FILE");
  EXPECT_EQ(server.Handshakes(), 3);
  // The first handshake has nothing to resume.
  EXPECT_EQ(server.Resumed(), 2);
}

}  // namespace
}  // namespace ksvrsdk
