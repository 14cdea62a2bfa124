#include <cstdio>
#include <cstring>

#include "kestovar/provider.h"
#include "plugin/serve.h"

// The host starts the plug-in without arguments; --version and --debug are for people.
int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("terraform-provider-kestovar %s\n", KESTOVAR_VERSION);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--debug") == 0) {
    // The source address "kestovar/kestovar" as Terraform and as OpenTofu resolve it.
    return plugin::ServeDebug(kestovar::Provider(), {"registry.terraform.io/kestovar/kestovar",
                                                     "registry.opentofu.org/kestovar/kestovar"});
  }
  return plugin::Serve(kestovar::Provider());
}
