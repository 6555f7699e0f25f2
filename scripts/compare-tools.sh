#!/usr/bin/env bash
# Runs every mode of every tool with two builds on every sample and compares what they do to the
# byte: exit code, standard output, standard error and every file written.
#   bash scripts/compare-tools.sh OLD-BIN-DIR [NEW-BIN-DIR]     default NEW: build/bin
# Prints one line per difference and ends with the count of commands compared; exits 1 on any
# difference.
set -uo pipefail
cd "$(dirname "$0")/.."
old=$(realpath "$1")
new=$(realpath "${2:-build/bin}")
samples=$PWD/samples
truth=$samples/twenty-blobs-truth.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Small inputs of our own for the readers of tremalux-kmeans and tremalux-pack.
inputs=$work/inputs
mkdir -p "$inputs"
awk 'BEGIN { for (i = 0; i < 60; ++i) printf "%d,%d\n", (i * 37) % 101, (i * 53) % 89 }' >"$inputs/points.txt"
awk 'BEGIN { for (r = 0; r < 4; ++r) { for (i = 0; i < 60; ++i) printf "%s%d", i ? " " : "", (i * (r + 3)) % 4; print "" } }' \
  >"$inputs/labels.txt"
awk 'BEGIN { for (i = 0; i < 60; ++i) print (i * 7) % 3 }' >"$inputs/truth3.txt"

count=0
differences=0
# compare NAME TOOL ARGS...: runs the tool of each build in a folder of its own.
compare() {
  local name=$1 tool=$2
  shift 2
  count=$((count + 1))
  for side in old new; do
    local dir=$work/$side/$count
    mkdir -p "$dir"
    local bin=$old
    [ "$side" = new ] && bin=$new
    (cd "$dir" && "$bin/$tool" "$@" >../$count.out 2>../$count.err; echo $? >../$count.rc)
  done
  for part in rc out err; do
    if ! cmp -s "$work/old/$count.$part" "$work/new/$count.$part"; then
      echo "DIFFERENT $part: $name: $tool $*"
      differences=$((differences + 1))
    fi
  done
  if ! diff -r -q "$work/old/$count" "$work/new/$count" >/dev/null; then
    echo "DIFFERENT files: $name: $tool $*"
    diff -r -q "$work/old/$count" "$work/new/$count" | head -5
    differences=$((differences + 1))
  fi
  rm -rf "$work/old/$count" "$work/new/$count"
}

for tool in tremalux-render tremalux-kmeans tremalux-align tremalux-pack; do
  compare help $tool --help
  compare version $tool --version
  compare nothing $tool
done

for file in "$samples"/*.bin; do
  s=$(basename "$file" .bin)
  r() { compare "$s" tremalux-render "$file" "$@"; }
  # Pictures of one run.
  r -o a.png
  r -i 2 -o a.svg
  r -i 3 --marks points,hull -o a.jpg
  r --marks none -o a.bmp
  r --marks lines,centers -i 4 -o a.png
  for format in png svg; do
    r --marks points,lines,centers,hull,mistakes -i 2 -o m.$format
    r --marks points,mistakes -i 5 --reference-run 3 -o m.$format
    r --marks mistakes,hull -i 3 --truth "$truth" -o m.$format
  done
  # Every run, sheets, animations.
  r --all -o all
  r --all --format svg --marks points,mistakes -o all
  r --sheet 5x4 -o s.png
  r --sheet 3x2 -i 4-9 --marks points,mistakes -o s.png
  r --sheet 2x2 --marks hull,mistakes --truth "$truth" -o s.jpg
  r --animate a.gif
  r --animate a.gif -i 2-6 --delay 50 --marks points,mistakes
  r --animate a.gif -i 1-3 --marks mistakes,lines --truth "$truth"
  # The measures.
  for format in "" --csv --json; do
    r --summary $format
    r --summary $format --truth "$truth"
    r --summary $format --reference-run 2 -o sum.txt
    r --point-stability $format
    r --point-stability $format --truth "$truth" -o p.txt
    r --point-stability $format --reference-run 4
  done
  for format in png svg; do
    r --point-stability -o p.$format
    r --point-stability --truth "$truth" -o p.$format
    r --point-stability --truth "$truth" -i 3 --marks points,mistakes -o p.$format
    r --point-stability --reference-run 4 --marks points,centers,mistakes -o p.$format
  done
  # What is refused.
  r
  r --marks points,nonsense -o a.png
  r -i 99999 -o a.png
  r --all --sheet 2x2 -o a.png
  r --csv -o a.png
  r -o "$file"
  r --reference-run 99999 --summary
  r --truth "$inputs/truth3.txt" --summary
  # The other tools on the sample.
  compare "$s" tremalux-align "$file" -o aligned.bin
  compare "$s" tremalux-align "$file" --reference-run 3 -o aligned.bin
  compare "$s" tremalux-align "$file" --truth "$truth" -o aligned.bin
  compare "$s" tremalux-align "$file" --reference-run 99999 -o aligned.bin
done

k() { compare kmeans tremalux-kmeans "$@"; }
k --blobs 5 --points 200 -k 5 --runs 20 --seed 3 -o k.bin
k --blobs 5 --points 200 -k 5 --runs 20 --seed 3 --threads 2 --sort sse --truth-out t.txt -o k.bin
for init in random kmeans++ maxmin partition; do
  k --blobs 4 --points 150 --sigma 20.5 -k 4 --runs 12 --init $init --seed 9 -o k.bin
done
k --blobs 4 --points 150 -k 4 --runs 8 --algorithm swap --swaps 100 --seed 5 -o k.bin
k --blobs 4 --points 150 -k 4 --runs 8 --align none --no-fit --seed 5 -o k.bin
k --blobs 4 --points 150 -k 4 --trace 2 --seed 5 -o trace.bin
k "$inputs/points.txt" -k 3 --runs 10 --seed 2 -o k.bin
k "$inputs/points.txt" -k 3 --runs 10 --no-fit --init kmeans++ -o k.bin
k --blobs 4 --points 150 -k 300 --runs 8 -o k.bin
k --blobs 4 --points 150 -k 4 --runs 40001 -o k.bin
k --blobs 4 --points 40001 -k 4 --runs 1 -o k.bin

p() { compare pack tremalux-pack "$@"; }
p "$inputs/points.txt" "$inputs/labels.txt" -o p.bin
p "$inputs/points.txt" "$inputs/labels.txt" "$inputs/truth3.txt" --sort sse --align none -o p.bin
p "$inputs/points.txt" "$inputs/labels.txt" --no-fit --runs-in rows -o p.bin
p "$inputs/points.txt" "$inputs/labels.txt"
p "$inputs/points.txt" "$samples/twenty-blobs-truth.txt" -o p.bin

echo "$count commands compared, $differences differences"
[ "$differences" -eq 0 ]
