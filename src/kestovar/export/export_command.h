// `terraform-provider-kestovar export`: writes the configuration of live zones (and, when
// asked, of the account's directional groups) with import blocks, so that `terraform plan`
// imports them and plans nothing else. The service is reached with the provider's environment
// variables (KESTOVAR_USERNAME, KESTOVAR_PASSWORD, KESTOVAR_BASEURL) and only read.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kestovar::exporter {

// Exit codes: 0 when every zone was written (objects left out included), 1 when a zone or the
// groups could not be read or written, 2 for a usage error.
inline constexpr int kExportFailed = 1;
inline constexpr int kUsageError = 2;

// `args` are those after "export". Progress goes to `out`, what was left out and errors to
// `err`; neither ever shows the password or a token.
int RunExport(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace kestovar::exporter
