#include <mutex>

#include "ksvrsdk/password/password.h"

namespace ksvrsdk::password {
namespace {

class reuseTokenSource : public TokenSource {
 public:
  explicit reuseTokenSource(std::unique_ptr<TokenSource> source) : source_(std::move(source)) {}

  // The lock is held through the grant, so concurrent callers wait for it and reuse its token.
  base::Result<password::Token> Token() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (cached_ && cached_->Valid()) return *cached_;
    auto token = source_->Token();
    if (!token.ok()) return token;
    cached_ = *token;
    return token;
  }

 private:
  std::unique_ptr<TokenSource> source_;
  std::mutex mutex_;
  std::optional<password::Token> cached_;
};

}  // namespace

std::shared_ptr<TokenSource> NewReuseTokenSource(std::unique_ptr<TokenSource> source) {
  return std::make_shared<reuseTokenSource>(std::move(source));
}

std::shared_ptr<TokenSource> NewTokenSource(std::shared_ptr<const Config> conf,
                                            std::shared_ptr<Transport> transport) {
  return NewReuseTokenSource(NewGrantTokenSource(std::move(conf), std::move(transport)));
}

}  // namespace ksvrsdk::password
