// The password grant itself: one POST of the form to the token URL per call.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "base/secrets.h"
#include "ksvrsdk/json_codec.h"
#include "ksvrsdk/password/password.h"
#include "ksvrsdk/request_error.h"
#include "ksvrsdk/url.h"

namespace ksvrsdk::password {
namespace {

// application/x-www-form-urlencoded escaping of one value.
std::string formEscape(std::string_view value) {
  std::string out;
  for (const char ch : value) {
    // Unsigned, so that bytes from 0x80 up compare and print as 80 to FF instead of as negative
    // numbers.
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out.push_back(ch);
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      // Works byte by byte: "é" in UTF-8 becomes %C3%A9. A literal "+" becomes %2B, as a bare one
      // would read back as a space.
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

// A token or token type that would break the Authorization header line is refused.
bool headerSafe(std::string_view text) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // CR and LF fall in this range and would end the header line; bytes from 0x80 up pass.
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

// The text of a failed grant answer: its status line and the OAuth error fields, never the
// raw body. The service's own texts could echo the password, so it is masked in them.
std::string grantFailure(const Response& response) {
  std::string text = "oauth2: cannot fetch token: " + response.status;
  auto body = DecodeOneJSONValue(response.body);
  if (!body.ok() || !body->is_object()) return text;
  std::string code;
  std::string description;
  if (!ReadString(*body, "token", "error", &code).ok() || code.empty()) return text;
  std::string detail = code;
  if (ReadString(*body, "token", "error_description", &description).ok() && !description.empty()) {
    detail += ": " + description;
  }
  base::MaskSecrets(&detail);
  return text + " (" + detail + ")";
}

// Turns each three bytes into four characters of 6 bits. A last group of one or two bytes is
// filled up with "=": the single byte ":" gives "Og==".
std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t chunk = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) chunk |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) chunk |= static_cast<unsigned char>(bytes[i + 2]);
    out.push_back(kAlphabet[(chunk >> 18) & 63]);
    out.push_back(kAlphabet[(chunk >> 12) & 63]);
    out.push_back(i + 1 < bytes.size() ? kAlphabet[(chunk >> 6) & 63] : '=');
    out.push_back(i + 2 < bytes.size() ? kAlphabet[chunk & 63] : '=');
  }
  return out;
}

// Lifetimes are kept within a century so that the expiry time cannot overflow.
constexpr double kLongestLifetime = 100.0 * 365 * 24 * 3600;

// The "expires_in" seconds (a number or a decimal text); 0 when absent.
base::Result<int64_t> expiresIn(const nlohmann::json& body) {
  const auto it = body.find("expires_in");
  if (it == body.end() || it->is_null()) return int64_t{0};
  double seconds = 0;
  if (it->is_number()) {
    seconds = it->get<double>();
  } else if (it->is_string()) {
    const std::string text = it->get<std::string>();
    char* end = nullptr;
    seconds = std::strtod(text.c_str(), &end);
    // The number must take up the whole text: "3600" passes, "3600s" stops at the "s" and is
    // refused. Empty text needs its own test, since strtod stops at its terminator too.
    if (text.empty() || end == nullptr || *end != '\0') seconds = std::nan("");
  } else {
    seconds = std::nan("");
  }
  if (std::isnan(seconds)) return base::Error("oauth2: server response has an invalid expires_in");
  // Clamps before the cast, because converting a double outside the integer's range is undefined.
  // Values below -1 become -1, and a fraction is cut off: 59.9 gives 59.
  return static_cast<int64_t>(std::clamp(seconds, -1.0, kLongestLifetime));
}

base::Result<Token> parseGrant(const Response& response) {
  auto body = DecodeOneJSONValue(response.body);
  if (!body.ok() || !body->is_object()) {
    return base::Error("oauth2: cannot parse token response: not a JSON object");
  }
  Token token;
  for (const base::Status& s : {ReadString(*body, "token", "access_token", &token.AccessToken),
                                ReadString(*body, "token", "token_type", &token.TokenType),
                                ReadString(*body, "token", "refresh_token", &token.RefreshToken)}) {
    if (!s.ok()) return base::Error("oauth2: cannot parse token response: " + s.error().message());
  }
  if (token.AccessToken.empty()) return base::Error("oauth2: server response missing access_token");
  if (!headerSafe(token.AccessToken) || !headerSafe(token.TokenType)) {
    return base::Error("oauth2: server response has an invalid access_token or token_type");
  }
  auto lifetime = expiresIn(*body);
  if (!lifetime.ok()) return lifetime.error();
  base::AddSecret(token.AccessToken);
  base::AddSecret(token.RefreshToken);
  if (*lifetime != 0) {
    token.Expiry = std::chrono::steady_clock::now() + std::chrono::seconds(*lifetime);
    token.Lifetime = std::chrono::seconds(std::max<int64_t>(*lifetime, 0));
  }
  return token;
}

class GrantTokenSource : public TokenSource {
 public:
  GrantTokenSource(std::shared_ptr<const Config> conf, std::shared_ptr<Transport> transport)
      : conf_(std::move(conf)), transport_(std::move(transport)) {
    base::AddSecret(conf_->Password);
  }

  base::Result<password::Token> Token(Deadline) override {
    HTTPRequest request;
    request.repeatable = true;
    request.carries_credentials = true;
    request.method = "POST";
    request.url = conf_->Endpoint.TokenURL;
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                       {"Authorization", "Basic " + base64(formEscape(conf_->ClientID) + ":" +
                                                           formEscape(conf_->ClientSecret))}};
    request.body = "client_id=" + formEscape(conf_->ClientID) + "&grant_type=password" +
                   "&password=" + formEscape(conf_->Password) +
                   "&username=" + formEscape(conf_->Username);
    auto response = transport_->RoundTrip(request);
    if (!response.ok()) {
      return response.error().WithPrefix(fmt::format("oauth2: cannot fetch token: Post \"{}\": ",
                                                     RedactURL(conf_->Endpoint.TokenURL)));
    }
    const Response& answer = **response;
    if (IsRefusalStatus(answer.status_code))
      return SignInRefused(base::Error(grantFailure(answer)));
    if (!IsSuccessStatus(answer.status_code)) return base::Error(grantFailure(answer));
    return parseGrant(answer);
  }

 private:
  std::shared_ptr<const Config> conf_;
  std::shared_ptr<Transport> transport_;
};

}  // namespace

std::unique_ptr<TokenSource> NewGrantTokenSource(std::shared_ptr<const Config> conf,
                                                 std::shared_ptr<Transport> transport) {
  return std::make_unique<GrantTokenSource>(std::move(conf), std::move(transport));
}

}  // namespace ksvrsdk::password
