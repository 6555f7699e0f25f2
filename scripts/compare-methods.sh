#!/usr/bin/env bash
# The README's comparison of methods on the twenty blobs: 200 runs each of random starts,
# k-means++ and maxmin (Lloyd) and of random swap from random starts, on the points of
# samples/twenty-blobs.bin (the same --blobs command and seed as samples/make.sh), made into a
# folder of the build and measured by tremalux-render --compare against the generating labels:
# the table to standard output, the chart to docs/.
#   bash scripts/compare-methods.sh [BIN [DIR]]     defaults: build/bin, build/compare-methods
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/bin}
dir=${2:-build/compare-methods}
mkdir -p "$dir"

points=(--blobs 20 --points 3000 --sigma 8 -k 20 --seed 20261216 --runs 200)
"$bin/tremalux-kmeans" "${points[@]}" --init random -o "$dir/random.bin"
"$bin/tremalux-kmeans" "${points[@]}" --init kmeans++ -o "$dir/kmeans++.bin"
"$bin/tremalux-kmeans" "${points[@]}" --init maxmin -o "$dir/maxmin.bin"
"$bin/tremalux-kmeans" "${points[@]}" --init random --algorithm swap --swaps 5000 -o "$dir/swap.bin"

compare=("$bin/tremalux-render" "$dir/random.bin" "$dir/kmeans++.bin" "$dir/maxmin.bin" "$dir/swap.bin" --compare
         --label "random starts" --label "k-means++" --label maxmin --label "random swap"
         --truth samples/twenty-blobs-truth.txt)
"${compare[@]}"
"${compare[@]}" --compare-sse -o docs/methods-chart.svg
"${compare[@]}" --compare-sse -o docs/methods-chart.png
