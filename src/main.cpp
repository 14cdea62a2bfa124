#include <openssl/ssl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kestovar/export/export_command.h"
#include "kestovar/provider/provider.h"
#include "plugin/serve.h"

namespace {

constexpr const char* kUsage =
    "terraform-provider-kestovar: the Kestovar provider for Terraform and OpenTofu.\n"
    "The host starts it by itself; run by hand it takes one of:\n"
    "  --version         print the version\n"
    "  --debug           serve on its own (for a debugger) and print the TF_REATTACH_PROVIDERS\n"
    "                    value that attaches a host; settings come from this shell's\n"
    "                    environment (KESTOVAR_*, TF_LOG_PROVIDER)\n"
    "  export --zone Z   write live zones as configurations with import blocks\n"
    "                    (export --help for its options)\n"
    "  --help            print this text\n";

}  // namespace

// The host starts the plug-in without arguments; --version, --debug, export and --help are for
// people.
int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("terraform-provider-kestovar %s\n", KESTOVAR_VERSION);
    return 0;
  }
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // OpenSSL as the provider uses it: without the system's configuration file (which could change
  // the TLS of the plug-in protocol and of the service's API), its error strings and the legacy
  // cipher name table, which take start-up time and memory and which nothing here reads. (The
  // digest table stays: certificate checks look signature digests up by name.)
  OPENSSL_init_ssl(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_LOAD_SSL_STRINGS |
                       OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS | OPENSSL_INIT_NO_ADD_ALL_CIPHERS,
                   nullptr);
  if (argc >= 2 && std::strcmp(argv[1], "export") == 0) {
    return kestovar::exporter::RunExport(std::vector<std::string>(argv + 2, argv + argc), stdout,
                                         stderr);
  }
  if (argc == 2 && std::strcmp(argv[1], "--debug") == 0) {
    // The source address "kestovar/kestovar" as Terraform and as OpenTofu resolve it.
    return plugin::ServeDebug(kestovar::Provider, {"registry.terraform.io/kestovar/kestovar",
                                                   "registry.opentofu.org/kestovar/kestovar"});
  }
  return plugin::Serve(kestovar::Provider);
}
