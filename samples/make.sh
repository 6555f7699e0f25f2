#!/usr/bin/env bash
# Remakes the sample clustering files, to the byte, from the seeds recorded here. Every run's
# clusters are numbered to match the best run's (tremalux-kmeans --align best, the default).
#   bash samples/make.sh [TREMALUX-KMEANS [DIR]]     defaults: build/bin/tremalux-kmeans, samples/
set -euo pipefail
cd "$(dirname "$0")/.."
kmeans=${1:-build/bin/tremalux-kmeans}
dir=${2:-samples}

# 20 well-separated blobs of 150 points: k-means from random starts nearly always merges some
# blobs and splits others. The generating labels go beside it, for the measures against a truth.
"$kmeans" --blobs 20 --points 3000 --sigma 8 -k 20 --runs 200 --init random --seed 20261216 \
  --truth-out "$dir/twenty-blobs-truth.txt" -o "$dir/twenty-blobs.bin"

# The iterations of the first of those runs: the start, then one clustering per update of the
# centres (press Space in the viewer). Five blobs are missed from the first step to the last.
"$kmeans" --blobs 20 --points 3000 --sigma 8 -k 20 --init random --seed 20261216 --trace 1 \
  -o "$dir/twenty-blobs-trace.bin"

# The same blobs from k-means++ starts: nearly every run finds them.
"$kmeans" --blobs 20 --points 3000 --sigma 8 -k 20 --runs 50 --init kmeans++ --seed 20261216 \
  -o "$dir/twenty-blobs-kmeans++.bin"

# The same blobs by random swap from random starts (5000 trials per run): every run finds them.
"$kmeans" --blobs 20 --points 3000 --sigma 8 -k 20 --runs 50 --init random --algorithm swap --swaps 5000 \
  --seed 20261216 -o "$dir/twenty-blobs-swap.bin"

# Six overlapping groups: many different answers of similar quality.
"$kmeans" --blobs 6 --points 1200 --sigma 55 -k 6 --runs 100 --init random --seed 7 \
  --sort sse -o "$dir/six-overlapping.bin"
