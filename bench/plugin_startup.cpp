// Start-up and shutdown latency of a plug-in as the host sees them: from starting the process
// to reading its handshake line, and from the Shutdown reply to the process being gone.
// Usage: bench_plugin_startup <provider binary> [runs]
#include <grpcpp/grpcpp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "goplugin.grpc.pb.h"
#include "support/plugin_host.h"
#include "support/process.h"
#include "tfplugin5.grpc.pb.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Runs the given binary repeatedly, first with mutual TLS and then in plaintext, and prints the
// median and minimum of two delays for each mode. Each run starts a fresh process, connects to the
// address in its handshake line, makes one schema call, asks for shutdown and waits for the exit.
// The first failed run ends the program with status 1, so the figures cover complete runs only.
double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Takes a copy to sort and needs at least one value: {4, 1, 3} gives 3, and {4, 1, 3, 2} gives (2
// + 3) / 2 = 2.5.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Sample {
  double startup_ms = 0;
  double shutdown_ms = 0;
};

bool runOnce(const std::string& binary, const testsupport::HostCertificate* host, Sample* out) {
  testsupport::ProcessOptions options;
  options.argv = {binary};
  options.env = testsupport::PluginEnvironment(host ? host->cert_pem : "");
  options.unset_env = {"PLUGIN_CLIENT_CERT"};
  auto t0 = Clock::now();
  testsupport::ChildProcess child(options);
  auto line = child.ReadLine(60s);
  // Taken before the line is checked or parsed, so neither adds to the figure.
  out->startup_ms = ms(Clock::now() - t0);
  if (!line) return false;
  auto hs = testsupport::ParseHandshake(*line);
  if (!hs) return false;

  std::shared_ptr<grpc::ChannelCredentials> creds = grpc::InsecureChannelCredentials();
  grpc::ChannelArguments args;
  if (host) {
    grpc::SslCredentialsOptions tls;
    // The certificate the plug-in sent in its handshake becomes the sole trust root, so the
    // channel accepts that server and no public authority.
    tls.pem_root_certs = testsupport::CertificatePEM(hs->cert_der);
    tls.pem_private_key = host->key_pem;
    tls.pem_cert_chain = host->cert_pem;
    creds = grpc::SslCredentials(tls);
    // The target is a socket path, which the certificate does not name, so the name to verify is
    // set by hand.
    args.SetSslTargetNameOverride("localhost");
  }
  auto channel = grpc::CreateCustomChannel("unix:" + hs->address, creds, args);

  grpc::ClientContext stdio_ctx;
  auto stdio = plugin::GRPCStdio::NewStub(channel)->StreamStdio(&stdio_ctx, {});
  // Read blocks, so the stream is drained on its own thread until it ends; the join below waits
  // for that.
  std::thread reader([&] {
    plugin::StdioData data;
    while (stdio->Read(&data)) {
    }
  });
  {
    grpc::ClientContext schema_ctx;
    tfplugin5::GetProviderSchema::Response schema;
    if (!tfplugin5::Provider::NewStub(channel)->GetSchema(&schema_ctx, {}, &schema).ok())
      return false;
  }
  grpc::ClientContext ctx;

  plugin::Empty empty;
  bool ok = plugin::GRPCController::NewStub(channel)->Shutdown(&ctx, {}, &empty).ok();
  // The clock starts once the reply is in, which leaves the Shutdown call itself out of the
  // figure.
  auto t1 = Clock::now();
  auto r = child.Wait(5s);
  out->shutdown_ms = ms(Clock::now() - t1);
  reader.join();
  return ok && !r.timed_out && r.exit_code == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <provider binary> [runs]\n", argv[0]);
    return 2;
  }
  std::string binary = argv[1];
  // Text that is not a number reads as 0 and is raised to 1, so the vectors are not empty when
  // median and min_element use them.
  int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
  testsupport::HostCertificate host = testsupport::GenerateHostCertificate();
  for (bool tls : {true, false}) {
    std::vector<double> startup, shutdown;
    for (int i = 0; i < runs; ++i) {
      Sample s;
      if (!runOnce(binary, tls ? &host : nullptr, &s)) {
        std::fprintf(stderr, "run %d (%s) failed\n", i, tls ? "mtls" : "plaintext");
        return 1;
      }
      startup.push_back(s.startup_ms);
      shutdown.push_back(s.shutdown_ms);
    }
    std::printf(
        "%-9s runs=%d  start-to-handshake median %.2f ms (min %.2f)  "
        "shutdown-to-exit median %.2f ms (min %.2f)\n",
        tls ? "mtls" : "plaintext", runs, median(startup),
        *std::min_element(startup.begin(), startup.end()), median(shutdown),
        *std::min_element(shutdown.begin(), shutdown.end()));
  }
  return 0;
}
