#!/usr/bin/env bash
# Sets everything up, builds, and runs the whole test suite; fails when a test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

bash scripts/setup.sh build
ctest --test-dir build --output-on-failure -j "$jobs"
