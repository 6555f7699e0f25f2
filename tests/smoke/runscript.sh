#!/usr/bin/env bash
# scripts/run.sh builds only what running needs: with cmake, npm and the package tools stood in
# for by stubs that note how they are called, its build names the viewer and the tools as targets
# and nothing else.
# The viewer it then starts is asked for its version only.
set -euo pipefail
source_dir=$1
stubs=$(mktemp -d)
trap 'rm -rf "$stubs"' EXIT
for tool in cmake npm sudo apt-get; do
  printf '#!/usr/bin/env bash\necho "%s $*" >> "%s/calls"\n' "$tool" "$stubs" > "$stubs/$tool"
  chmod +x "$stubs/$tool"
done
PATH="$stubs:$PATH" bash "$source_dir/scripts/run.sh" --version > /dev/null 2>&1 || true
builds=$(grep '^cmake --build' "$stubs/calls" || true)
expected="cmake --build build --target tremalux tremalux-render tremalux-kmeans tremalux-align tremalux-pack"
if [ "$builds" != "$expected" ]; then
  echo "run.sh builds: '$builds'"
  echo "expected:      '$expected'"
  exit 1
fi
echo "run.sh builds the viewer and the tools only"
