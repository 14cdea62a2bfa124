#include <cstdio>
#include <cstring>

#include "kestovar/provider.h"
#include "plugin/serve.h"

// The host starts the plug-in without arguments; --version is for people.
int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("terraform-provider-kestovar %s\n", KESTOVAR_VERSION);
    return 0;
  }
  return plugin::Serve(kestovar::Provider());
}
