/*
 * Checks what a plugin settles and announces at start-up: the protocol version, the handshake
 * line, the socket path and the TLS identity. The first three are compared with fixed results,
 * while the generated identity is decoded with OpenSSL and checked against itself.
 */
#include "plugin/handshake.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <stdlib.h>

#include "plugin/tls.h"
#include "support/temp_dir.h"

namespace {

// The order of the offer does not matter, and entries that are not numbers are skipped: "x,,5 ,7"
// gives 7. With nothing in common, as for "6" or an empty offer against {5}, the result is still
// 5.
TEST(Handshake, NegotiatesTheHighestSharedVersion) {
  struct Case {
    const char* offered;
    std::vector<int> supported;
    int want;
  } cases[] = {
      {"5,6", {5}, 5}, {"6,5", {5}, 5}, {"6,5", {5, 6}, 6},
      {"6", {5}, 5},   {"", {5}, 5},    {"x,,5 ,7", {5, 7}, 7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plugin::NegotiateProtocolVersion(c.offered, c.supported), c.want) << c.offered;
  }
}

TEST(Handshake, LineHasTheCertificateFieldOnlyWithTLS) {
  EXPECT_EQ(plugin::HandshakeLine(5, "/tmp/plugin1", "MIIB"), "1|5|unix|/tmp/plugin1|grpc|MIIB\n");
  EXPECT_EQ(plugin::HandshakeLine(5, "/tmp/plugin1", ""), "1|5|unix|/tmp/plugin1|grpc\n");
}

TEST(Handshake, SocketPathIsFreshAndInTheRequestedDirectory) {
  testsupport::TempDir dir;
  // The trailing slash must not be doubled in the resulting path.
  setenv("PLUGIN_UNIX_SOCKET_DIR", (dir.path() + "/").c_str(), 1);
  auto a = plugin::NewUnixSocketPath();
  auto b = plugin::NewUnixSocketPath();
  unsetenv("PLUGIN_UNIX_SOCKET_DIR");
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(a->rfind(dir.path() + "/plugin", 0), 0u) << *a;
  EXPECT_NE(*a, *b);
  // Only a name is returned and nothing exists there yet, since binding a Unix socket to an
  // existing path fails.
  EXPECT_NE(access(a->c_str(), F_OK), 0);

  // A Unix socket address holds only about a hundred bytes of path, so this directory has to be
  // refused.
  setenv("PLUGIN_UNIX_SOCKET_DIR", ("/" + std::string(200, 'x')).c_str(), 1);
  EXPECT_FALSE(plugin::NewUnixSocketPath().ok());
  unsetenv("PLUGIN_UNIX_SOCKET_DIR");
}

TEST(ServerIdentity, Base64FieldIsUnpaddedDERMatchingThePEMAndKey) {
  for (int i = 0; i < 8; ++i) {
    auto id = plugin::GenerateServerIdentity();
    ASSERT_TRUE(id.ok()) << id.error().message();
    const std::string& b64 = id->cert_der_base64;
    EXPECT_EQ(b64.find_first_of("=\n"), std::string::npos);

    // Restores the padding the field leaves out: a length of 4k+2 gets two "=", 4k+3 gets one, and
    // the outer % 4 turns 4 into 0 for a full length.
    std::string padded = b64 + std::string((4 - b64.size() % 4) % 4, '=');
    std::string der(padded.size(), '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(der.data()),
                            reinterpret_cast<const unsigned char*>(padded.data()),
                            static_cast<int>(padded.size()));
    ASSERT_GT(n, 0);
    // EVP_DecodeBlock counts padding as zero bytes. Six characters are padded to eight and decode
    // to 6 bytes, of which 2 are cut, leaving the real 4.
    der.resize(static_cast<size_t>(n) - (padded.size() - b64.size()));

    BIO* cb = BIO_new_mem_buf(id->cert_pem.data(), static_cast<int>(id->cert_pem.size()));
    X509* cert = PEM_read_bio_X509(cb, nullptr, nullptr, nullptr);
    BIO* kb = BIO_new_mem_buf(id->key_pem.data(), static_cast<int>(id->key_pem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(kb, nullptr, nullptr, nullptr);
    ASSERT_TRUE(cert && key);
    // A null pointer makes i2d_X509 allocate the buffer, which is why OPENSSL_free releases it
    // below.
    unsigned char* pem_der = nullptr;
    int len = i2d_X509(cert, &pem_der);
    EXPECT_EQ(der, std::string(reinterpret_cast<char*>(pem_der), static_cast<size_t>(len)));
    EXPECT_EQ(X509_check_private_key(cert, key), 1);
    // Verifying the certificate with its own key shows that it is self-signed.
    EXPECT_EQ(X509_verify(cert, key), 1);
    EXPECT_EQ(EVP_PKEY_get_bits(key), 256);
    OPENSSL_free(pem_der);
    EVP_PKEY_free(key);
    X509_free(cert);
    BIO_free(kb);
    BIO_free(cb);
  }
}

}  // namespace
