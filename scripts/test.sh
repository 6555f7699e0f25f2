#!/usr/bin/env bash
# Sets everything up, builds, and runs the whole test suite; fails when a test fails:
# the suite, the Debian package built and checked, the same suite under AddressSanitizer +
# UndefinedBehaviorSanitizer, the tests of what runs on several threads under ThreadSanitizer,
# and a one-minute run of each fuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh build
ctest --test-dir build --output-on-failure -j "$(nproc)"
bash scripts/checkpackage.sh build

bash scripts/sanitize.sh
bash scripts/tsan.sh
bash scripts/fuzz.sh "${TREMALUX_FUZZ_SECONDS:-60}"
