/*
 * Starts the test provider as a child process and speaks the plug-in protocol to it directly, with
 * no Terraform binary involved. start() launches the child and parses the handshake line it
 * prints, connect() builds a channel from that handshake, and launch() does both. The tests then
 * make calls over the channel and judge the child by its answers, exit code, stderr and time to
 * exit. The order is fixed: the socket address and the server certificate are known only from the
 * handshake, so it has to be read before a channel can be made.
 */
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>
#include <openssl/asn1.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <future>
#include <thread>

#include "goplugin.grpc.pb.h"
#include "support/plugin_host.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "tfplugin5.grpc.pb.h"

namespace {

using namespace std::chrono_literals;
using testsupport::ChildProcess;
using testsupport::HostCertificate;

const std::string kPluginTestProvider = KESTOVAR_PLUGINTEST_PROVIDER_PATH;

TEST(PluginHandshake, RefusesToRunWithoutTheHostsCookie) {
  for (const char* cookie : {"", "0123"}) {
    testsupport::ProcessOptions options;
    options.argv = {kPluginTestProvider};
    // Keeps a cookie in the test run's own environment from reaching the child, where it would
    // defeat the case without one.
    options.unset_env = {"TF_PLUGIN_MAGIC_COOKIE"};
    if (*cookie != '\0') options.env["TF_PLUGIN_MAGIC_COOKIE"] = cookie;
    options.timeout = 20s;
    auto r = testsupport::RunProcess(options);
    EXPECT_EQ(r.exit_code, 1) << cookie;
    // The host reads the handshake from stdout, so a refusal must leave it empty and explain
    // itself on stderr.
    EXPECT_EQ(r.out, "") << cookie;
    EXPECT_EQ(r.err,
              "This binary is a plugin. These are not meant to be executed directly.\n"
              "Please execute the program that consumes these plugins, which will\n"
              "load any plugins automatically\n")
        << cookie;
  }
}

struct X509Free {
  void operator()(X509* c) const { X509_free(c); }
};

// An ASSERT here returns from this function only, so the caller has to wrap the call in
// ASSERT_NO_FATAL_FAILURE to stop as well.
void expectHostAcceptsCertificate(const std::string& der) {
  // d2i_X509 moves the pointer past what it has parsed, so it is given a variable of its own.
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  std::unique_ptr<X509, X509Free> cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  ASSERT_TRUE(cert);
  EXPECT_EQ(X509_check_host(cert.get(), "localhost", 0, 0, nullptr), 1);
  // X509_cmp_current_time returns 0 on an error, so the strict comparisons reject an unreadable
  // time as well as a wrong one.
  EXPECT_LT(X509_cmp_current_time(X509_get0_notBefore(cert.get())), 0);
  EXPECT_GT(X509_cmp_current_time(X509_get0_notAfter(cert.get())), 0);
  EXPECT_EQ(X509_check_purpose(cert.get(), X509_PURPOSE_SSL_SERVER, 0), 1);
  // Only 1 means a version 3 certificate whose basic constraints mark it as a CA; other nonzero
  // results stand for weaker hints. connect() uses this certificate as its root.
  EXPECT_EQ(X509_check_ca(cert.get()), 1);
  const ASN1_INTEGER* serial = X509_get0_serialNumber(cert.get());
  // OpenSSL gives a negative serial a type of its own, which this excludes. A serial too wide for
  // a long is read as -1, so the next check fails for zero alone.
  EXPECT_EQ(ASN1_STRING_type(serial), V_ASN1_INTEGER);
  EXPECT_NE(ASN1_INTEGER_get(serial), 0);
  EXPECT_EQ(X509_get_signature_nid(cert.get()), NID_ecdsa_with_SHA256);
}

// Members are destroyed in reverse order: the channel goes first, and the socket directory
// outlasts the child object.
struct Plugin {
  testsupport::TempDir socket_dir;
  std::unique_ptr<ChildProcess> child;
  testsupport::Handshake handshake;
  std::shared_ptr<grpc::Channel> channel;
};

// Starts the test provider as the host does and reads its handshake line.
void start(Plugin* plugin, const HostCertificate* host, const std::string& versions) {
  testsupport::ProcessOptions options;
  options.argv = {kPluginTestProvider};
  options.env = testsupport::PluginEnvironment(host ? host->cert_pem : "", versions);
  options.env["TF_LOG_PROVIDER"] = "WARN";
  options.env["PLUGIN_UNIX_SOCKET_DIR"] = plugin->socket_dir.path();
  // An inherited client certificate would otherwise reach the child even when `host` is null.
  options.unset_env = {"PLUGIN_CLIENT_CERT"};
  plugin->child = std::make_unique<ChildProcess>(options);
  ASSERT_TRUE(plugin->child->started());
  auto line = plugin->child->ReadLine(20s);
  ASSERT_TRUE(line) << plugin->child->Wait(1s).err;
  auto parsed = testsupport::ParseHandshake(*line);
  ASSERT_TRUE(parsed) << *line;
  plugin->handshake = *parsed;
}

// A channel to the plug-in as the host makes it, presenting `present`'s certificate.
std::shared_ptr<grpc::Channel> connect(const testsupport::Handshake& handshake, bool tls,
                                       const HostCertificate* present) {
  std::shared_ptr<grpc::ChannelCredentials> creds = grpc::InsecureChannelCredentials();
  grpc::ChannelArguments args;
  if (tls) {
    grpc::SslCredentialsOptions options;
    // The certificate announced in the handshake is the sole root, so a server that presents an
    // unrelated one is refused.
    options.pem_root_certs = testsupport::CertificatePEM(handshake.cert_der);
    if (present) {
      options.pem_private_key = present->key_pem;
      options.pem_cert_chain = present->cert_pem;
    }
    creds = grpc::SslCredentials(options);
    // The target is a socket path and has no host name to check, so the name the certificate is
    // issued for is given here.
    args.SetSslTargetNameOverride("localhost");
  }
  // gRPC connects lazily: a refused certificate does not show here but as a failed status of the
  // first call.
  return grpc::CreateCustomChannel("unix:" + handshake.address, creds, args);
}

// Starts the test provider as the host does and connects to it.
void launch(Plugin* plugin, const HostCertificate* host, const std::string& versions,
            const HostCertificate* present = nullptr) {
  ASSERT_NO_FATAL_FAILURE(start(plugin, host, versions));
  // TLS follows `host`, not `present`: the plaintext case passes a certificate that connect() then
  // ignores.
  plugin->channel = connect(plugin->handshake, host != nullptr, present);
}

// Also serves as the probe for a working connection. The deadline turns a plug-in that never
// answers into a failed status instead of a hanging test.
grpc::Status getSchema(const std::shared_ptr<grpc::Channel>& channel,
                       tfplugin5::GetProviderSchema::Response* resp) {
  auto stub = tfplugin5::Provider::NewStub(channel);
  grpc::ClientContext ctx;
  ctx.set_deadline(std::chrono::system_clock::now() + 10s);
  return stub->GetSchema(&ctx, {}, resp);
}

// grpc.health.v1.Health/Check for service "plugin", as raw protobuf bytes.
std::string healthCheck(const std::shared_ptr<grpc::Channel>& channel) {
  grpc::GenericStub stub(channel);
  grpc::ClientContext ctx;
  ctx.set_deadline(std::chrono::system_clock::now() + 10s);
  // 0x0a is field 1 with a length-delimited value (1 << 3 | 2), 0x06 is the length, and the six
  // letters follow: 8 bytes in all.
  grpc::Slice request_slice(std::string("\x0a\x06plugin", 8));
  grpc::ByteBuffer request(&request_slice, 1), response;
  // UnaryCall returns at once and reports through the callback. Waiting on the promise keeps the
  // context and both buffers, which live on this stack, alive until the call is over.
  std::promise<grpc::Status> done;
  stub.UnaryCall(&ctx, "/grpc.health.v1.Health/Check", {}, &request, &response,
                 [&](grpc::Status s) { done.set_value(s); });
  if (!done.get_future().get().ok()) return "failed";
  std::vector<grpc::Slice> slices;
  (void)response.Dump(&slices);
  // The answer may arrive in several slices, so they are joined before the bytes are compared.
  std::string out;
  for (const auto& s : slices) out.append(reinterpret_cast<const char*>(s.begin()), s.size());
  return out;
}

// `name` becomes part of the test's name, where gtest allows only letters, digits and underscores.
struct ServeCase {
  const char* name;
  bool tls;
  const char* versions;
};

class PluginServe : public testing::TestWithParam<ServeCase> {};

TEST_P(PluginServe, AnnouncesServesAndShutsDownPromptly) {
  const ServeCase& c = GetParam();
  HostCertificate host = testsupport::GenerateHostCertificate();
  Plugin plugin;
  ASSERT_NO_FATAL_FAILURE(launch(&plugin, c.tls ? &host : nullptr, c.versions, &host));
  const auto& h = plugin.handshake;

  // TLS adds a sixth field for the server's certificate; a plaintext handshake ends after the
  // fifth.
  ASSERT_EQ(h.fields.size(), c.tls ? 6u : 5u);
  EXPECT_EQ(h.fields[0], "1");
  // Version 5 is chosen in each case, even when the host lists 6 first.
  EXPECT_EQ(h.fields[1], "5");
  EXPECT_EQ(h.network, "unix");
  EXPECT_EQ(h.address.rfind(plugin.socket_dir.path() + "/plugin", 0), 0u) << h.address;
  EXPECT_EQ(h.fields[4], "grpc");
  if (c.tls) {
    ASSERT_NO_FATAL_FAILURE(expectHostAcceptsCertificate(h.cert_der));
  }

  // Ctrl-C in a terminal signals the plug-in along with the host, which still needs it to wind
  // down. The schema call that follows shows that the plug-in outlives the signal.
  plugin.child->Kill(SIGINT);
  tfplugin5::GetProviderSchema::Response schema;
  auto status = getSchema(plugin.channel, &schema);
  ASSERT_TRUE(status.ok()) << status.error_message();
  EXPECT_TRUE(schema.server_capabilities().get_provider_schema_optional());
  EXPECT_FALSE(schema.server_capabilities().plan_destroy());
  ASSERT_EQ(schema.resource_schemas().count("plugintest_thing"), 1u);
  // Field 1 as a varint with the value 1, which is SERVING in the health protocol.
  EXPECT_EQ(healthCheck(plugin.channel), std::string("\x08\x01", 2));

  // The stream stays open across the shutdown, so the plug-in has to exit although a call is still
  // in flight.
  grpc::ClientContext stdio_ctx;
  auto stdio = plugin::GRPCStdio::NewStub(plugin.channel)->StreamStdio(&stdio_ctx, {});
  std::thread stdio_reader([&] {
    plugin::StdioData data;
    while (stdio->Read(&data)) {
    }
  });

  grpc::ClientContext ctx;
  plugin::Empty empty;
  ASSERT_TRUE(plugin::GRPCController::NewStub(plugin.channel)->Shutdown(&ctx, {}, &empty).ok());
  auto answered = std::chrono::steady_clock::now();
  auto r = plugin.child->Wait(2s);
  // Taken before the join, so that the reader thread's own end is not counted.
  auto exit_after = std::chrono::steady_clock::now() - answered;
  // Read returns false once the stream breaks, which the plug-in's exit brings about; joining
  // before Wait could block.
  stdio_reader.join();

  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Well below the host's 2 s grace before it kills the process; the latency itself is measured
  // by bench/run.
  EXPECT_LT(exit_after, 1s);
  // The socket directory still exists here, so a failing stat means that the plug-in removed the
  // file itself.
  struct stat st;
  EXPECT_NE(stat(h.address.c_str(), &st), 0) << "socket file left behind";
}

INSTANTIATE_TEST_SUITE_P(Plugin, PluginServe,
                         testing::Values(ServeCase{"mtls", true, "5,6"},
                                         ServeCase{"mtls_v6_first", true, "6,5"},
                                         ServeCase{"plaintext", false, "5,6"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The plugintest_thing object in msgpack with `name` set to `name` and everything else null
// (the nested block list empty).
std::string thingMsgpack(const std::string& name) {
  // 0x87 opens a map of seven entries: the five null ones, `name` and `rule`.
  std::string out = "\x87";
  // A short string has its length in the low five bits of its first byte, so keys may have at most
  // 31 bytes; "enabled" gets 0xa7.
  auto key = [&](const std::string& k) { out += static_cast<char>(0xa0 | k.size()) + k; };
  for (const char* k : {"id", "size", "enabled", "tags", "aliases"}) {
    key(k);
    out += '\xc0';
  }
  key("name");
  // 0xdb announces a length of four bytes, highest first: 2 MiB is written as 00 20 00 00.
  out += '\xdb';
  for (int shift : {24, 16, 8, 0}) out += static_cast<char>((name.size() >> shift) & 0xff);
  out += name;
  key("rule");
  out += '\x90';
  return out;
}

TEST(PluginServe, ExitsPromptlyAfterServingLargeValues) {
  HostCertificate host = testsupport::GenerateHostCertificate();
  // The request carries this value twice, 2 x 2097152 bytes and more, which is above gRPC's
  // default receive limit of 4 MiB; the plug-in must accept larger messages.
  const std::string value = thingMsgpack(std::string(2 << 20, 'x'));
  // A late exit need not show on each attempt, so several fresh processes are tried.
  for (int run = 0; run < 6; ++run) {
    Plugin plugin;
    ASSERT_NO_FATAL_FAILURE(launch(&plugin, &host, "5,6", &host));
    tfplugin5::PlanResourceChange::Request req;
    req.set_type_name("plugintest_thing");
    // A null prior state makes this the plan of a create.
    req.mutable_prior_state()->set_msgpack("\xc0");
    req.mutable_proposed_new_state()->set_msgpack(value);
    req.mutable_config()->set_msgpack(value);
    tfplugin5::PlanResourceChange::Response resp;
    grpc::ClientContext plan_ctx;
    ASSERT_TRUE(tfplugin5::Provider::NewStub(plugin.channel)
                    ->PlanResourceChange(&plan_ctx, req, &resp)
                    .ok());
    // The streamed part is evaluated only on failure, so diagnostics(0) is not read from an empty
    // list.
    ASSERT_EQ(resp.diagnostics_size(), 0) << resp.diagnostics(0).summary();
    EXPECT_GT(resp.planned_state().msgpack().size(), 2u << 20);

    grpc::ClientContext ctx;
    plugin::Empty empty;
    ASSERT_TRUE(plugin::GRPCController::NewStub(plugin.channel)->Shutdown(&ctx, {}, &empty).ok());
    auto r = plugin.child->Wait(2s);
    EXPECT_FALSE(r.timed_out) << "run " << run;
    EXPECT_EQ(r.exit_code, 0) << r.err;
  }
}

TEST(PluginServe, AcceptsOnlyTheHostsCertificate) {
  HostCertificate host = testsupport::GenerateHostCertificate();
  HostCertificate stranger = testsupport::GenerateHostCertificate();
  // The plug-in prints its handshake before a client connects, so launch() succeeds for both
  // entries and only the call can fail. The vector's type is spelled out because a bare list of
  // nullptr and a pointer has no common type to deduce.
  for (const HostCertificate* present : std::vector<const HostCertificate*>{nullptr, &stranger}) {
    Plugin plugin;
    ASSERT_NO_FATAL_FAILURE(launch(&plugin, &host, "5,6", present));
    tfplugin5::GetProviderSchema::Response schema;
    EXPECT_FALSE(getSchema(plugin.channel, &schema).ok())
        << (present ? "foreign certificate" : "no certificate");
  }
}

// A host that is killed without closing the plug-in, while the plug-in's parent lives on (as
// when a wrapper started it): the connection's end is the only sign, and the plug-in must end.
TEST(PluginServe, EndsWhenTheHostsConnectionCloses) {
  HostCertificate host = testsupport::GenerateHostCertificate();
  Plugin plugin;
  ASSERT_NO_FATAL_FAILURE(start(&plugin, &host, "5,6"));
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // The host is a child of its own, so that gRPC starts only there, after the fork.
  const pid_t client = fork();
  ASSERT_GE(client, 0);
  if (client == 0) {
    auto channel = connect(plugin.handshake, true, &host);
    grpc::ClientContext stdio_ctx;
    auto stdio = plugin::GRPCStdio::NewStub(channel)->StreamStdio(&stdio_ctx, {});
    tfplugin5::GetProviderSchema::Response schema;
    // Sent either way, so that a refused connection can be told from a child that died before
    // reporting.
    const char connected = getSchema(channel, &schema).ok() ? '1' : '0';
    (void)!write(ready[1], &connected, 1);
    while (true) pause();
  }
  // With the parent's write end closed, read returns 0 if the child dies early; left open, it
  // would block for ever.
  close(ready[1]);
  char connected = 0;
  ASSERT_EQ(read(ready[0], &connected, 1), 1);
  close(ready[0]);
  EXPECT_EQ(connected, '1');
  // The stream's handler is running by the time the schema has been answered; a little more for
  // a loaded machine.
  std::this_thread::sleep_for(300ms);
  // SIGKILL leaves the client no chance to close the channel in order; the kernel closes its
  // socket.
  kill(client, SIGKILL);
  // Once the child is reaped its descriptors are closed, so the time measured from here is the
  // plug-in's own reaction.
  waitpid(client, nullptr, 0);
  const auto killed = std::chrono::steady_clock::now();
  auto r = plugin.child->Wait(5s);
  EXPECT_FALSE(r.timed_out);
  EXPECT_LT(std::chrono::steady_clock::now() - killed, 1s);
  // Exit code 1 sets this end apart from a requested Shutdown, which gives 0.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("the host closed its connection: stopping the requests in flight and "
                       "exiting"),
            std::string::npos)
      << r.err;
}

}  // namespace
