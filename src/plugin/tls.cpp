#include "plugin/tls.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <array>
#include <memory>
#include <vector>

namespace plugin {

namespace {

template <class T, void (*F)(T*)>
struct Deleter {
  void operator()(T* p) const { F(p); }
};
template <class T, void (*F)(T*)>
using Owned = std::unique_ptr<T, Deleter<T, F>>;

using PKey = Owned<EVP_PKEY, EVP_PKEY_free>;
using Cert = Owned<X509, X509_free>;
using Bignum = Owned<BIGNUM, BN_free>;
using SecretBignum = Owned<BIGNUM, BN_clear_free>;
using Bio = Owned<BIO, BIO_free_all>;

// Years of 365 days: 946,080,000 seconds, which still fits a 32-bit long.
constexpr long kValiditySeconds = 30L * 365 * 24 * 3600;

// The key's two halves, in the forms the certificate and the key file hold. They are written
// here rather than by X509_set_pubkey and PEM_write_bio_PrivateKey: those go through OpenSSL 3's
// encoders, whose first use builds the whole encoder table, which costs a start more than the
// key and the certificate together.
constexpr size_t kScalarBytes = 32;
constexpr size_t kPointBytes = 1 + 2 * kScalarBytes;  // uncompressed: 04 || X || Y

struct KeyParts {
  std::array<unsigned char, kScalarBytes> scalar;
  std::array<unsigned char, kPointBytes> point;
};

bool keyParts(EVP_PKEY* key, KeyParts* out) {
  size_t len = 0;
  if (EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_PUB_KEY, out->point.data(),
                                      out->point.size(), &len) != 1 ||
      len != kPointBytes || out->point[0] != 0x04) {
    return false;
  }
  BIGNUM* scalar = nullptr;
  if (EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_PRIV_KEY, &scalar) != 1) return false;
  SecretBignum owned(scalar);
  return BN_bn2binpad(scalar, out->scalar.data(), static_cast<int>(out->scalar.size())) ==
         static_cast<int>(kScalarBytes);
}

// The certificate's subjectPublicKeyInfo: id-ecPublicKey on prime256v1, the point as its bits.
bool setPublicKey(X509* cert, const KeyParts& parts) {
  auto* bits = static_cast<unsigned char*>(OPENSSL_memdup(parts.point.data(), kPointBytes));
  if (bits == nullptr) return false;
  if (X509_PUBKEY_set0_param(X509_get_X509_PUBKEY(cert), OBJ_nid2obj(NID_X9_62_id_ecPublicKey),
                             V_ASN1_OBJECT, OBJ_nid2obj(NID_X9_62_prime256v1), bits,
                             static_cast<int>(kPointBytes)) != 1) {
    OPENSSL_free(bits);
    return false;
  }
  return true;
}

// The key as an "EC PRIVATE KEY" (RFC 5915): version 1, the scalar, the curve and the point.
std::string keyPEM(const KeyParts& parts) {
  std::vector<unsigned char> der;
  der.reserve(2 + 0x77);  // one buffer, wiped below
  der.insert(der.end(), {0x30, 0x77, 0x02, 0x01, 0x01, 0x04, 0x20});
  der.insert(der.end(), parts.scalar.begin(), parts.scalar.end());
  der.insert(der.end(), {0xa0, 0x0a, 0x06, 0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07,
                         0xa1, 0x44, 0x03, 0x42, 0x00});
  der.insert(der.end(), parts.point.begin(), parts.point.end());
  std::string b64(4 * ((der.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), der.data(),
                          static_cast<int>(der.size()));
  OPENSSL_cleanse(der.data(), der.size());
  b64.resize(static_cast<size_t>(n));
  std::string pem = "-----BEGIN EC PRIVATE KEY-----\n";
  for (size_t i = 0; i < b64.size(); i += 64) pem += b64.substr(i, 64) + "\n";
  return pem + "-----END EC PRIVATE KEY-----\n";
}

bool addExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Issuer and subject are the same certificate, since it signs itself.
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (ext == nullptr) return false;
  // X509_add_ext stores a copy, so the extension is freed here whether or not adding it worked.
  bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// A random serial in [1, 2^127): positive and at most 16 octets.
bool setRandomSerial(X509* cert) {
  Bignum bn(BN_new());
  if (!bn) return false;
  do {
    if (BN_rand(bn.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1) return false;
  } while (BN_is_zero(bn.get()));
  return BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(cert)) != nullptr;
}

bool buildCertificate(X509* cert, EVP_PKEY* key, const KeyParts& parts) {
  if (X509_set_version(cert, 2) != 1 || !setRandomSerial(cert)) return false;
  if (X509_gmtime_adj(X509_getm_notBefore(cert), -30) == nullptr ||
      X509_gmtime_adj(X509_getm_notAfter(cert), kValiditySeconds) == nullptr) {
    return false;
  }
  X509_NAME* name = X509_get_subject_name(cert);
  const auto* cn = reinterpret_cast<const unsigned char*>("localhost");
  if (X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, cn, -1, -1, 0) != 1 ||
      X509_set_issuer_name(cert, name) != 1 || !setPublicKey(cert, parts)) {
    return false;
  }
  return addExtension(cert, NID_basic_constraints, "critical,CA:TRUE") &&
         addExtension(cert, NID_key_usage,
                      "digitalSignature,keyEncipherment,keyAgreement,keyCertSign") &&
         addExtension(cert, NID_ext_key_usage, "serverAuth,clientAuth") &&
         addExtension(cert, NID_subject_alt_name, "DNS:localhost") &&
         X509_sign(cert, key, EVP_sha256()) > 0;
}

std::string bioText(BIO* bio) {
  char* data = nullptr;
  long len = BIO_get_mem_data(bio, &data);
  return len > 0 ? std::string(data, static_cast<size_t>(len)) : std::string();
}

base::Result<std::string> certPEM(X509* cert) {
  Bio bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1) {
    return base::Error("cannot encode the TLS certificate");
  }
  return bioText(bio.get());
}

// EVP_EncodeBlock writes one unbroken line; the host's decoder rejects '=' padding.
base::Result<std::string> derBase64(X509* cert) {
  int len = i2d_X509(cert, nullptr);
  if (len <= 0) return base::Error("cannot encode the TLS certificate as DER");
  std::vector<unsigned char> der(static_cast<size_t>(len));
  unsigned char* p = der.data();
  // i2d_X509 moves p past the bytes it writes, which is why the encoder below starts from
  // der.data().
  i2d_X509(cert, &p);
  // Four characters for each three bytes begun, plus the NUL that EVP_EncodeBlock adds: 500 bytes
  // need 4 * 167 + 1 = 669. The resize drops the NUL (668), the loop the single '=' (667).
  std::string out(static_cast<size_t>(4 * ((len + 2) / 3)) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), der.data(), len);
  out.resize(static_cast<size_t>(n));
  while (!out.empty() && out.back() == '=') out.pop_back();
  return out;
}

}  // namespace

base::Result<ServerIdentity> GenerateServerIdentity() {
  PKey key(EVP_EC_gen("P-256"));
  KeyParts parts;
  if (!key || !keyParts(key.get(), &parts)) return base::Error("cannot generate the TLS key");
  Cert cert(X509_new());
  if (!cert || !buildCertificate(cert.get(), key.get(), parts)) {
    return base::Error("cannot build the TLS certificate");
  }
  auto cert_pem = certPEM(cert.get());
  if (!cert_pem) return cert_pem.error();
  auto b64 = derBase64(cert.get());
  if (!b64) return b64.error();
  std::string key_pem = keyPEM(parts);
  OPENSSL_cleanse(parts.scalar.data(), parts.scalar.size());
  return ServerIdentity{std::move(key_pem), std::move(*cert_pem), std::move(*b64)};
}

}  // namespace plugin
