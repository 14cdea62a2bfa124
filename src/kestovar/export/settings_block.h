// The blocks every exported configuration starts with: the host version it needs and the
// provider's source, and the provider block (its settings come from the environment).
#pragma once

#include "kestovar/export/hcl.h"

namespace kestovar::exporter {

// import blocks need Terraform 1.5, import blocks with for_each 1.7.
inline constexpr const char* kImportVersion = ">= 1.5";
inline constexpr const char* kForEachImportVersion = ">= 1.7";

// terraform { required_version, required_providers } and provider "kestovar" {}.
void SettingsBlocks(const char* required_version, Body& file);

}  // namespace kestovar::exporter
