#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan) and runs each of them.
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]    default 60 seconds each, every target
# Targets: fuzz_binfile (the clustering file reader, then drawing), fuzz_pointsio (the points
# and labels text readers), fuzz_imports (NumPy arrays, text tables of labels and partition files,
# what tremalux-pack reads). Seeds are made by fuzz/make_corpus.cpp and fuzz/seeds/; findings
# land in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then targets=(fuzz_binfile fuzz_pointsio fuzz_imports); fi
bash scripts/setup.sh build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DTREMALUX_FUZZ=ON \
  -DTREMALUX_BUILD_APP=OFF -DTREMALUX_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
mkdir -p build-fuzz/seeds/fuzz_binfile build-fuzz/seeds/fuzz_imports build-fuzz/findings
build-fuzz/bin/make_corpus build-fuzz/seeds/fuzz_binfile build-fuzz/seeds/fuzz_imports
cp -r fuzz/seeds/fuzz_pointsio build-fuzz/seeds/
for target in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$target
  mkdir -p "$corpus"
  echo "== $target, $seconds s"
  (cd build-fuzz/findings &&
    ../bin/"$target" -max_total_time="$seconds" -max_len=70000 -timeout=10 -rss_limit_mb=4096 \
      -print_final_stats=1 ../../"$corpus" ../seeds/"$target")
done
