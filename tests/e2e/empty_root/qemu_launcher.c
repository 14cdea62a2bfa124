// The provider executable that terraform starts in the empty root when the provider is built
// for another architecture: runs the real one, /provider, under qemu's user emulator, /qemu.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
  char** args = calloc((size_t)argc + 2, sizeof *args);
  if (args == NULL) return 1;
  args[0] = "/qemu";
  args[1] = "/provider";
  for (int i = 1; i < argc; ++i) args[i + 1] = argv[i];
  execv(args[0], args);
  perror("qemu launcher: /qemu");
  return 1;
}
