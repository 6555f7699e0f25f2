#!/usr/bin/env bash
# Sets everything up, builds, and runs the whole test suite; fails when a test fails:
# the suite, the Debian package built and checked, the same suite under AddressSanitizer +
# UndefinedBehaviorSanitizer, the tests of what runs on several threads under ThreadSanitizer,
# every benchmark run once in a release build (so a benchmark that hangs or crashes fails it),
# and a one-minute run of each fuzzer; first of all, that the sources are formatted as
# .clang-format says.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh build
bash scripts/format.sh --check
ctest --test-dir build --output-on-failure -j "$(nproc)"
bash scripts/checkpackage.sh build

bash scripts/setup.sh build-release -DCMAKE_BUILD_TYPE=Release -DTREMALUX_BUILD_BENCH=ON -- tremalux-bench
ctest --test-dir build-release -R '^bench_once$' --output-on-failure

bash scripts/sanitize.sh
bash scripts/tsan.sh
bash scripts/fuzz.sh "${TREMALUX_FUZZ_SECONDS:-60}"
