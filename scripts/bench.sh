#!/usr/bin/env bash
# Builds in release mode into build-release/ and runs the benchmarks; prints one table of
# medians and ratios measured in the same run. Extra arguments go to Google Benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build-release -DCMAKE_BUILD_TYPE=Release -DTREMALUX_BUILD_BENCH=ON
exec build-release/bin/tremalux-bench "$@"
