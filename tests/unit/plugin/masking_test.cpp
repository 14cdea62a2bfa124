/*
 * Checks that registered secrets do not leave the provider service, whatever encoding they come
 * back in. The fixture registers a password and two tokens, and EchoingProvider puts a chosen text
 * into its diagnostics, states, private data and error texts. The tests set that text, call the
 * service's RPC methods directly and inspect the responses. One test searches the serialised bytes
 * of many RPCs, one checks that the surrounding text survives, and one that harmless text is left
 * alone.
 */
#include <gtest/gtest.h>

#include <functional>

#include "base/secrets.h"
#include "plugin/provider_service.h"
#include "plugin/wire/msgpack_codec.h"

namespace {

using schema::Type;
using schema::Value;

// p@ss w&rd"/\ü
const std::string kEchoPassword = "p@ss w&rd\"/\\\xC3\xBC";
// Letters, digits and dots are left as they are by URL and JSON encoding, so each token needs only
// one form below, while the password needs many.
const std::string kEchoAccessToken = "at.9f8e7d6c5b4a";
const std::string kEchoRefreshToken = "rt.0a1b2c3d4e5f";

// The ways a service echoes what it was sent, each written out as it travels.
const struct EchoForm {
  const char* name;
  // Written out by hand so that the expected forms do not depend on the code being tested. The
  // same password differs by encoding: its space is "+" in a form but "%20" in a path, and a path
  // segment keeps "@" and "&". In a quoted JSON text the escapes are themselves escaped, so one
  // quote becomes three backslashes and a quote.
  std::string text;
} kEchoForms[] = {
    {"raw", kEchoPassword},
    {"form", "p%40ss+w%26rd%22%2F%5C%C3%BC"},
    {"form, lower-case hex", "p%40ss+w%26rd%22%2f%5c%c3%bc"},
    {"percent", "p%40ss%20w%26rd%22%2F%5C%C3%BC"},
    {"percent, lower-case hex", "p%40ss%20w%26rd%22%2f%5c%c3%bc"},
    {"path segment", "p@ss%20w&rd%22%2F%5C%C3%BC"},
    {"JSON", "p@ss w&rd\\\"/\\\\\xC3\xBC"},
    {"JSON with \\/", "p@ss w&rd\\\"\\/\\\\\xC3\xBC"},
    {"JSON, ASCII only", "p@ss w&rd\\\"/\\\\\\u00fc"},
    {"JSON, ASCII only, upper-case hex", "p@ss w&rd\\\"\\/\\\\\\u00FC"},
    {"JSON, HTML-safe", "p@ss w\\u0026rd\\\"/\\\\\xC3\xBC"},
    {"JSON in a quoted JSON text", "p@ss w&rd\\\\\\\"/\\\\\\\\\xC3\xBC"},
    {"access token", kEchoAccessToken},
    {"refresh token", kEchoRefreshToken},
};

// Shared by the schema, the states and the decoding in the tests. They must agree, because the
// state is decoded against this type.
Type echoType() {
  return Type::Object({{"id", Type::String()},
                       {"name", Type::String()},
                       {"tags", Type::Map(Type::String())},
                       {"items", Type::Set(Type::String())}});
}

// Puts the text into a plain string, a map key, a map value and a set element, so masking has to
// reach keys as well as values. The id stays free of it.
Value echoState(const std::string& text) {
  return Value::Object({{"id", Value::String("id-1")},
                        {"name", Value::String("name " + text)},
                        {"tags", Value::Map(Type::String(), {{text, Value::String(text)}})},
                        {"items", Value::Set(Type::String(), {Value::String(text)})}});
}

// Answers every call with `echo` in its diagnostics, in each string of its state and in its
// private data.
class EchoingProvider final : public schema::ProtocolProvider {
 public:
  // Set by the tests between calls. The service holds the same provider object, so a new text
  // applies from the next call on.
  std::string echo;

  schema::GetSchemaResponse GetSchema() override {
    schema::GetSchemaResponse r;
    schema::Block block;
    // Kept in a variable so that the type outlives the loop over its attributes; a temporary could
    // be gone before the first pass.
    const Type echo_type = echoType();
    for (const auto& [name, type] : echo_type.attributes()) {
      block.attributes.push_back({name, type, "", false, true, true});
    }
    // These names must match the requests: forEcho() sends "test_echo" and the CallFunction
    // request sends "echo".
    r.resource_schemas["test_echo"].block = block;
    r.data_source_schemas["test_echo"].block = block;
    r.functions["echo"] = {{}, Type::String(), "", ""};
    return r;
  }
  schema::PrepareProviderConfigResponse PrepareProviderConfig(const Value&) override { return {}; }
  schema::Diagnostics ValidateResourceTypeConfig(const std::string&, const Value&) override {
    return diagnostics();
  }
  schema::Diagnostics ValidateDataSourceConfig(const std::string&, const Value&) override {
    return diagnostics();
  }
  schema::UpgradeResourceStateResponse UpgradeResourceState(const std::string&, int64_t,
                                                            const Value&) override {
    return {echoState(echo), diagnostics()};
  }
  schema::Diagnostics Configure(const std::string&, const Value&) override { return diagnostics(); }
  schema::ReadResourceResponse ReadResource(const schema::ReadResourceRequest&) override {
    return {echoState(echo), "blob " + echo, diagnostics()};
  }
  schema::PlanResourceChangeResponse PlanResourceChange(
      const schema::PlanResourceChangeRequest&) override {
    return {echoState(echo), {}, "blob " + echo, diagnostics(), false};
  }
  schema::ApplyResourceChangeResponse ApplyResourceChange(
      const schema::ApplyResourceChangeRequest&) override {
    return {echoState(echo), "blob " + echo, diagnostics(), false};
  }
  schema::ImportResourceStateResponse ImportResourceState(const std::string& type,
                                                          const std::string&) override {
    return {{{type, echoState(echo), "blob " + echo}}, diagnostics()};
  }
  schema::ReadDataSourceResponse ReadDataSource(const std::string&, const Value&) override {
    return {echoState(echo), diagnostics()};
  }
  schema::CallFunctionResponse CallFunction(const std::string&,
                                            const std::vector<Value>&) override {
    // A function reports failure through its own error and not through diagnostics, so this text
    // takes a separate way out and needs masking there too.
    return {Value(), schema::FunctionError{"echo: " + echo, {}}};
  }
  std::string Stop() override { return "stopping " + echo; }

 private:
  // The first diagnostic has the text alone as its summary and again inside the detail. The second
  // has it only in the detail.
  schema::Diagnostics diagnostics() const {
    return {schema::WarningDiagnostic(echo, "echo: " + echo),
            schema::ErrorDiagnostic("failed", "the service said: " + echo)};
  }
};

template <class Request>
Request forEcho() {
  Request req;
  // The requires check is false for a request without set_type_name, such as Configure's, so one
  // template serves both kinds. Fields not set here keep their protobuf defaults.
  if constexpr (requires { req.set_type_name(""); }) req.set_type_name("test_echo");
  return req;
}

// One RPC of the service, answering with its serialised response.
struct EchoRpc {
  const char* name;
  std::function<std::string(plugin::ProviderService&)> call;
};

// Wraps a method of the service so that RPCs with different message types fit in one table. The
// context is null, so the method has to work without it. Returning the serialised response lets a
// test search every field at once, including ones it does not name.
template <class Request, class Response, class Method>
EchoRpc echoRpc(const char* name, Method method) {
  return {name, [method](plugin::ProviderService& service) {
            Request req = forEcho<Request>();
            Response resp;
            // The call itself must succeed even though the provider reports an error: that error
            // travels inside the response, not as the RPC status.
            EXPECT_TRUE((service.*method)(nullptr, &req, &resp).ok());
            return resp.SerializeAsString();
          }};
}

class MaskingTest : public testing::Test {
 protected:
  // Runs after the members below are initialised, so the service already exists when the secrets
  // are added. Masking must therefore take account of secrets registered later.
  MaskingTest() {
    for (const std::string& secret : {kEchoPassword, kEchoAccessToken, kEchoRefreshToken}) {
      base::AddSecret(secret);
    }
  }

  std::shared_ptr<EchoingProvider> provider = std::make_shared<EchoingProvider>();
  // Declared after provider because members are initialised in this order and the service needs
  // the pointer.
  plugin::ProviderService service{provider};
};

TEST_F(MaskingTest, NoEchoFormLeavesInAnyAnswer) {
  using namespace tfplugin5;
  using S = plugin::ProviderService;
  // Three entries are written out: ImportResourceState needs an id, CallFunction is addressed by
  // name and not by type name, and Stop is called with a null request.
  const EchoRpc rpcs[] = {
      echoRpc<ValidateResourceTypeConfig::Request, ValidateResourceTypeConfig::Response>(
          "ValidateResourceTypeConfig", &S::ValidateResourceTypeConfig),
      echoRpc<Configure::Request, Configure::Response>("Configure", &S::Configure),
      echoRpc<ReadResource::Request, ReadResource::Response>("ReadResource", &S::ReadResource),
      echoRpc<PlanResourceChange::Request, PlanResourceChange::Response>("PlanResourceChange",
                                                                         &S::PlanResourceChange),
      echoRpc<ApplyResourceChange::Request, ApplyResourceChange::Response>("ApplyResourceChange",
                                                                           &S::ApplyResourceChange),
      echoRpc<UpgradeResourceState::Request, UpgradeResourceState::Response>(
          "UpgradeResourceState", &S::UpgradeResourceState),
      {"ImportResourceState",
       [](S& service) {
         auto req = forEcho<ImportResourceState::Request>();
         req.set_id("id-1");
         ImportResourceState::Response resp;
         EXPECT_TRUE(service.ImportResourceState(nullptr, &req, &resp).ok());
         return resp.SerializeAsString();
       }},
      echoRpc<ReadDataSource::Request, ReadDataSource::Response>("ReadDataSource",
                                                                 &S::ReadDataSource),
      {"CallFunction",
       [](S& service) {
         CallFunction::Request req;
         req.set_name("echo");
         CallFunction::Response resp;
         EXPECT_TRUE(service.CallFunction(nullptr, &req, &resp).ok());
         return resp.SerializeAsString();
       }},
      {"Stop",
       [](S& service) {
         Stop::Response resp;
         EXPECT_TRUE(service.Stop(nullptr, nullptr, &resp).ok());
         return resp.SerializeAsString();
       }},
  };
  // Runs 14 forms through 10 RPCs, 140 answers in all. Strings are stored as plain bytes in
  // protobuf and msgpack, so a leaked form would be found by a simple search.
  for (const EchoForm& form : kEchoForms) {
    provider->echo = form.text;
    for (const EchoRpc& rpc : rpcs) {
      const std::string answer = rpc.call(service);
      EXPECT_EQ(answer.find(form.text), std::string::npos) << rpc.name << ", " << form.name;
      // Without this check, an answer that dropped the text altogether, or was empty, would pass
      // the line above.
      EXPECT_NE(answer.find("REDACTED"), std::string::npos) << rpc.name << ", " << form.name;
    }
  }
}

TEST_F(MaskingTest, DiagnosticsStatesAndPrivateDataKeepAllButTheSecret) {
  for (const EchoForm& form : kEchoForms) {
    // The brackets mark the edges: masking must replace the whole form and not a character more,
    // giving "[REDACTED]".
    provider->echo = "[" + form.text + "]";
    auto req = forEcho<tfplugin5::ApplyResourceChange::Request>();
    tfplugin5::ApplyResourceChange::Response resp;
    ASSERT_TRUE(service.ApplyResourceChange(nullptr, &req, &resp).ok());
    ASSERT_EQ(resp.diagnostics_size(), 2) << form.name;
    EXPECT_EQ(resp.diagnostics(0).summary(), "[REDACTED]") << form.name;
    EXPECT_EQ(resp.diagnostics(0).detail(), "echo: [REDACTED]") << form.name;
    EXPECT_EQ(resp.diagnostics(1).detail(), "the service said: [REDACTED]") << form.name;
    EXPECT_EQ(resp.private_(), "blob [REDACTED]") << form.name;
    // Decoding shows that the state is still well formed. Msgpack stores string lengths, so
    // replacing bytes in the encoded state without adjusting them would break it. The map key must
    // be masked as well for the values to be equal.
    EXPECT_EQ(plugin::wire::DecodeMsgpack(resp.new_state().msgpack(), echoType()).value(),
              echoState("[REDACTED]"))
        << form.name;
  }
}

TEST_F(MaskingTest, TextsWithoutSecretsPassUnchanged) {
  // Near misses: the start of the password without its last characters, and the first part of the
  // access token. Only a complete secret may be masked.
  provider->echo = "p@ss w&rd and at.9f8e7d";
  auto req = forEcho<tfplugin5::ReadResource::Request>();
  tfplugin5::ReadResource::Response resp;
  ASSERT_TRUE(service.ReadResource(nullptr, &req, &resp).ok());
  EXPECT_EQ(resp.diagnostics(0).summary(), provider->echo);
  EXPECT_EQ(resp.private_(), "blob " + provider->echo);
  EXPECT_EQ(plugin::wire::DecodeMsgpack(resp.new_state().msgpack(), echoType()).value(),
            echoState(provider->echo));
}

}  // namespace
