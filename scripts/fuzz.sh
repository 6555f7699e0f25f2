#!/usr/bin/env bash
# Builds the reader's fuzzer (clang, libFuzzer, ASan + UBSan) and runs it.
#   bash scripts/fuzz.sh [SECONDS]      default 60
# The seed corpus is made by fuzz/make_corpus.cpp; findings land in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bash scripts/setup.sh build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DTREMALUX_FUZZ=ON \
  -DTREMALUX_BUILD_APP=OFF -DTREMALUX_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
corpus=build-fuzz/corpus
mkdir -p "$corpus" build-fuzz/seeds build-fuzz/findings
build-fuzz/bin/make_corpus build-fuzz/seeds
cd build-fuzz/findings
../bin/fuzz_binfile -max_total_time="$seconds" -max_len=70000 -timeout=10 -rss_limit_mb=4096 \
  -print_final_stats=1 ../corpus ../seeds
