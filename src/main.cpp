#include "kestovar/provider.h"
#include "plugin/serve.h"

int main() { return plugin::Serve(kestovar::Provider()); }
