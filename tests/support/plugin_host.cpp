/*
 * Builds the host's side of a plug-in start with OpenSSL: a certificate with its key, the
 * environment to hand over, and a parser for the line the plug-in answers with. The certificate's
 * PEM text can go into PluginEnvironment; in the other direction, ParseHandshake yields DER bytes
 * that CertificatePEM turns into PEM. The functions keep no state between calls.
 */
#include "support/plugin_host.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace testsupport {

namespace {

std::string bioText(BIO* bio) {
  char* data = nullptr;
  // The memory belongs to the BIO, so the text is copied out before the caller frees it.
  long len = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<size_t>(len));
}

void addExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The certificate is passed as both issuer and subject because it signs itself.
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (ext == nullptr) throw std::runtime_error("X509V3_EXT_conf_nid");
  // X509_add_ext stores a copy, at the end for -1, so ext is still ours to free.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

}  // namespace

HostCertificate GenerateHostCertificate() {
  EVP_PKEY* key = EVP_EC_gen("P-521");
  X509* cert = X509_new();
  if (key == nullptr || cert == nullptr) throw std::runtime_error("key generation");
  // Versions count from zero, so 2 means X.509 v3, which extensions require.
  X509_set_version(cert, 2);
  BIGNUM* serial = BN_new();
  // The top bit is set, so the serial is exactly 120 bits long and never zero.
  BN_rand(serial, 120, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY);
  BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert));
  BN_free(serial);
  X509_gmtime_adj(X509_getm_notBefore(cert), -30);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24 * 365);
  // This name lives inside the certificate: entries added to it change the subject directly, and
  // it must not be freed. Copying it to the issuer afterwards makes the two equal.
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("HashiCorp"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509_set_pubkey(cert, key);
  addExtension(cert, NID_basic_constraints, "critical,CA:TRUE");
  addExtension(cert, NID_key_usage, "digitalSignature,keyEncipherment,keyAgreement,keyCertSign");
  addExtension(cert, NID_ext_key_usage, "clientAuth,serverAuth");
  addExtension(cert, NID_subject_alt_name, "DNS:localhost");
  // The signature covers the fields set above, so signing has to come last.
  X509_sign(cert, key, EVP_sha512());

  HostCertificate out;
  BIO* kb = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(kb, key, nullptr, nullptr, 0, nullptr, nullptr);
  out.key_pem = bioText(kb);
  BIO_free(kb);
  BIO* cb = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(cb, cert);
  out.cert_pem = bioText(cb);
  BIO_free(cb);
  X509_free(cert);
  EVP_PKEY_free(key);
  return out;
}

std::map<std::string, std::string> PluginEnvironment(const std::string& client_cert_pem,
                                                     const std::string& protocol_versions) {
  std::map<std::string, std::string> env = {
      {"TF_PLUGIN_MAGIC_COOKIE",
       "d602bf8f470bc67ca7faa0386276bbdd4330efaf76d1a219cb4d6991ca9872b2"},
      {"PLUGIN_PROTOCOL_VERSIONS", protocol_versions},
      {"PLUGIN_MIN_PORT", "10000"},
      {"PLUGIN_MAX_PORT", "25000"}};
  if (!client_cert_pem.empty()) env["PLUGIN_CLIENT_CERT"] = client_cert_pem;
  return env;
}

std::optional<Handshake> ParseHandshake(const std::string& line) {
  Handshake h;
  size_t start = 0;
  for (;;) {
    size_t bar = line.find('|', start);
    // Empty fields are kept, so positions stay fixed. "1|6|unix|/tmp/a|grpc" gives five fields,
    // with network "unix", address "/tmp/a" and no certificate.
    h.fields.push_back(line.substr(start, bar == std::string::npos ? bar : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  if (h.fields.size() < 5) return std::nullopt;
  h.network = h.fields[2];
  h.address = h.fields[3];
  if (h.fields.size() >= 6 && !h.fields[5].empty()) {
    const std::string& b64 = h.fields[5];
    // DecodeBase64 accepts padding, so the handshake's stricter form is enforced here.
    if (b64.find('=') != std::string::npos) return std::nullopt;
    auto der = DecodeBase64(b64);
    if (!der) return std::nullopt;
    h.cert_der = *der;
  }
  return h;
}

std::optional<std::string> DecodeBase64(const std::string& text) {
  std::string b64 = text;
  while (!b64.empty() && b64.back() == '=') b64.pop_back();
  // One leftover character carries 6 bits, too few for a byte.
  if (b64.size() % 4 == 1) return std::nullopt;
  std::string padded = b64 + std::string((4 - b64.size() % 4) % 4, '=');
  std::string out(padded.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(padded.data()),
                          static_cast<int>(padded.size()));
  if (n < 0) return std::nullopt;
  // EVP_DecodeBlock counts padding as decoded bytes. "QUI" is padded to "QUI=" and reports 3;
  // taking off the one added character leaves the 2 bytes "AB".
  out.resize(static_cast<size_t>(n) - (padded.size() - b64.size()));
  return out;
}

std::string CertificatePEM(const std::string& der) {
  // d2i_X509 moves the pointer it is given, hence this separate variable.
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
  if (cert == nullptr) return "";
  BIO* b = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(b, cert);
  std::string out = bioText(b);
  BIO_free(b);
  X509_free(cert);
  return out;
}

}  // namespace testsupport
