#!/usr/bin/env bash
# Compares what two builds of the viewer save, show and copy, file by file, for every sample:
# scripts/viewersaves.cpp is built against the libraries of each build tree and run off screen.
#   bash scripts/compare-viewer.sh OLD-SOURCE-DIR OLD-BUILD-DIR [NEW-BUILD-DIR]
# The copied picture is not compared with the old one (which left out the colour bar) but with
# the PNG the same build saved beside it.
set -uo pipefail
cd "$(dirname "$0")/.."
oldSource=$(realpath "$1")
oldBuild=$(realpath "$2")
newBuild=$(realpath "${3:-build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# build SOURCE BUILD OUT: the driver against that tree's static libraries.
build() {
  local includes=()
  for room in app gui reports view clustering formats data; do includes+=(-I"$1/src/$room"); done
  local libs=()
  for lib in app picture reports view gif clustering formats data; do libs+=("$2/lib/libtremalux_$lib.a"); done
  # Resources compiled as objects of their own (the web page's), where the build has them.
  while IFS= read -r object; do libs+=("$object"); done < <(find "$2/src" -path '*_resources_*' -name '*.o')
  g++ -std=c++20 -O1 -fPIC "${includes[@]}" scripts/viewersaves.cpp "${libs[@]}" -lgif -lz \
    $(pkg-config --cflags --libs Qt6Widgets Qt6Svg) -o "$3"
}
build "$oldSource" "$oldBuild" "$work/old-driver" || exit 2
build "$PWD" "$newBuild" "$work/new-driver" || exit 2

differences=0
for file in samples/*.bin; do
  name=$(basename "$file" .bin)
  truth=""
  [ "$(head -c 2 "$file" | od -An -tu2 | tr -d ' ')" = 3000 ] && truth=$PWD/samples/twenty-blobs-truth.txt
  for side in old new; do
    XDG_CONFIG_HOME=$work/config-$side QT_QPA_PLATFORM=offscreen "$work/$side-driver" "$PWD/$file" "$truth" \
      "$work/$side/$name" >/dev/null 2>&1 || { echo "$side driver failed on $name"; differences=$((differences + 1)); }
  done
  for saved in "$work/old/$name"/*; do
    base=$(basename "$saved")
    case $base in
      *-copy.txt) ;;  # the old copy left out the colour bar: each new copy is checked against its save below
      *) cmp -s "$saved" "$work/new/$name/$base" || { echo "DIFFERENT: $name/$base"; differences=$((differences + 1)); } ;;
    esac
  done
  for copy in "$work/new/$name"/*-copy.txt; do
    grep -qx same "$copy" || { echo "COPY DIFFERS FROM SAVE: $name/$(basename "$copy")"; differences=$((differences + 1)); }
  done
  echo "$name: $(ls "$work/old/$name" | wc -l) files; the old copies that differed from their saves: $(grep -l differs "$work/old/$name"/*-copy.txt | xargs -r -n1 basename | tr "\n" " ")"
done
echo "$differences differences"
[ "$differences" -eq 0 ]
