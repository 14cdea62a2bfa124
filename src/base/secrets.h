// The process-wide registry of secrets (a password, the tokens granted for it) and their masking
// in every text that leaves the process: log lines, and what the plug-in answers its host.
// Thread-safe; MaskSecrets costs one atomic load while no secret is registered.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// From now on MaskSecrets shows `secret`, in each of its SecretForms (base/secret_forms.h), as
// "REDACTED". The most recent 256 secrets are kept; one shorter than 4 bytes is ignored.
void AddSecret(std::string_view secret);

// Replaces every occurrence of a registered secret's forms in `text` with "REDACTED", longer
// forms first so that no part of one survives the masking of a shorter one.
void MaskSecrets(std::string* text);

// `text` with MaskSecrets applied.
std::string Masked(std::string_view text);

// The secrets registered when it was made, for masking many texts with one look at the
// registry (a value of many strings on its way to the host).
class SecretMask {
 public:
  SecretMask();

  // `text` masked, or nothing when it holds no secret.
  std::optional<std::string> Apply(std::string_view text) const;

 private:
  std::shared_ptr<const std::vector<std::string>> forms_;
};

}  // namespace base
