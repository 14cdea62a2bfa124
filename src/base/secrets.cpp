/*
 * Keeps the registered secrets with their forms behind one mutex and masks texts from an immutable
 * list of those forms. AddSecret is the one writer: it rebuilds the sorted list under the lock and
 * then raises a flag. MaskSecrets and SecretMask both get the list through snapshot, which gives
 * null while the flag is down, and both replace through maskWith.
 */
#include "base/secrets.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "base/secret_forms.h"

namespace base {
namespace {

constexpr size_t kKeptSecrets = 256;
// Shorter texts would mask ordinary words and numbers.
constexpr size_t kShortestSecret = 4;
constexpr std::string_view kMask = "REDACTED";

using Forms = std::vector<std::string>;

struct Registry {
  std::mutex mutex;
  std::deque<std::pair<std::string, Forms>> secrets;  // oldest first, each with its forms
  // Every form of every kept secret, longest first; replaced whole on each change, so that
  // masking works on a snapshot without holding the lock.
  std::shared_ptr<const Forms> forms = std::make_shared<const Forms>();
  std::atomic<bool> any{false};
};

Registry& registry() {
  static Registry r;
  return r;
}

std::shared_ptr<const Forms> allForms(const Registry& r) {
  auto forms = std::make_shared<Forms>();
  for (const auto& kept : r.secrets) {
    forms->insert(forms->end(), kept.second.begin(), kept.second.end());
  }
  // The content breaks ties in length, which puts equal forms side by side for std::unique.
  // Longest first matters when one form starts another: with abcd before abcdef, the text abcdef
  // would become REDACTEDef.
  std::sort(forms->begin(), forms->end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() > b.size() : a < b;
  });
  forms->erase(std::unique(forms->begin(), forms->end()), forms->end());
  return forms;
}

std::shared_ptr<const Forms> snapshot() {
  Registry& r = registry();
  if (!r.any.load(std::memory_order_acquire)) return nullptr;
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.forms;
}

void maskWith(const Forms& forms, std::string* text) {
  for (const std::string& form : forms) {
    for (size_t at = text->find(form); at != std::string::npos; at = text->find(form, at)) {
      text->replace(at, form.size(), kMask);
      // Moves past the mask just written; searching from the same place again would loop forever
      // on a secret such as DACT, which the mask itself contains.
      at += kMask.size();
    }
  }
}

}  // namespace

void AddSecret(std::string_view secret) {
  if (secret.size() < kShortestSecret) return;
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  const bool known = std::any_of(r.secrets.begin(), r.secrets.end(),
                                 [&](const auto& kept) { return kept.first == secret; });
  if (known) return;
  // The 257th secret pushes out the oldest, and the rebuild below drops its forms. Adding a known
  // secret again does not renew its place.
  if (r.secrets.size() == kKeptSecrets) r.secrets.pop_front();
  r.secrets.emplace_back(std::string(secret), SecretForms(secret));
  r.forms = allForms(r);
  r.any.store(true, std::memory_order_release);
}

void MaskSecrets(std::string* text) {
  if (const auto forms = snapshot()) maskWith(*forms, text);
}

std::string Masked(std::string_view text) {
  std::string out(text);
  MaskSecrets(&out);
  return out;
}

SecretMask::SecretMask() : forms_(snapshot()) {}

std::optional<std::string> SecretMask::Apply(std::string_view text) const {
  if (!forms_) return std::nullopt;
  // Searches before copying, so a text without a secret costs no copy.
  const bool any = std::any_of(forms_->begin(), forms_->end(), [&](const std::string& form) {
    return text.find(form) != std::string_view::npos;
  });
  if (!any) return std::nullopt;
  std::string out(text);
  maskWith(*forms_, &out);
  return out;
}

}  // namespace base
