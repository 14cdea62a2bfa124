#!/bin/sh
# Measures a plug-in's start-up (process start to handshake line) and shutdown (Shutdown reply
# to exit) latency, with mutual TLS and in plaintext, as medians over RUNS starts each.
# Usage: bench/plugin_startup.sh [provider binary] [runs]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${PRESET:-default}
build="$root/build/$preset"
cmake --build --preset "$preset" --target bench_plugin_startup terraform-provider-plugintest >/dev/null
provider=${1:-"$build/tests/fixtures/plugin_provider/terraform-provider-plugintest"}
runs=${2:-20}
echo "provider: $provider"
"$build/bench/bench_plugin_startup" "$provider" "$runs"
