#!/usr/bin/env bash
# Builds the Debian package and checks it: its file list, an unpacked install into a scratch
# root (every program answers from there, the icons have their sizes, the desktop entry
# validates, each manual page formats without a warning and names every option its program's
# --help lists), and lintian with no error.
#   bash scripts/checkpackage.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}

fail() { echo "checkpackage: $*" >&2; exit 1; }

cmake --build "$build_dir" --target package >/dev/null 2>&1 || cmake --build "$build_dir" --target package
version=$(sed -n 's/^project(Tremalux VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb="$build_dir/tremalux_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $deb"
echo "checkpackage: $deb"

# The files, exactly.
diff -u packaging/files.txt <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print substr($6, 2)}' | sort) \
  || fail "the package's files differ from packaging/files.txt"
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || fail "Depends lacks the Qt libraries"
dpkg-deb -f "$deb" Depends | grep -q libgif7 || fail "Depends lacks giflib"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

for program in tremalux tremalux-render tremalux-kmeans tremalux-align tremalux-pack; do
  [ "$("$root/usr/bin/$program" --version)" = "$program $version" ] || fail "$program --version"
  page="$root/usr/share/man/man1/$program.1.gz"
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page: $warnings"
  text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null | sed 's/.\x08//g')
  grep -q "Tremalux $version" <<<"$text" || fail "$page does not carry version $version"
  for option in $("$root/usr/bin/$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -- "$option" <<<"$text" || fail "$page does not describe $option"
  done
done

# A PNG's width and height are the two big-endian words at bytes 16 to 23.
for dir in "$root"/usr/share/icons/hicolor/*x*/; do
  size=$(basename "$dir")
  read -r w h < <(od -An -tu1 -j16 -N8 "$dir/apps/tremalux.png" \
    | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "${w}x${h}" = "$size" ] || fail "icon in $size is ${w}x${h}"
done
grep -q '<svg' "$root/usr/share/icons/hicolor/scalable/apps/tremalux.svg" || fail "the scalable icon is no SVG"

desktop-file-validate --no-hints "$root/usr/share/applications/tremalux.desktop"
zcat "$root/usr/share/doc/tremalux/changelog.gz" | head -1 | grep -q "^tremalux ($version)" \
  || fail "the changelog's first entry is not version $version"

# The web page's module is inside the installed tremalux-render: the empty page is written with
# no file beside the program.
"$root/usr/bin/tremalux-render" --html "$root/empty.html" || fail "tremalux-render --html fails"
grep -q '<script type="application/octet-stream" id="tremalux-module">H4sI' "$root/empty.html" \
  || fail "the installed tremalux-render writes a page without its module"

lintian --fail-on error --display-info --pedantic "$deb" 2>/dev/null || fail "lintian reports errors"
echo "checkpackage: all checks passed"
