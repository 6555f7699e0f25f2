#!/usr/bin/env bash
# Sets everything up, builds what running needs (the viewer and the tools, not the tests), and
# starts the viewer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build -- tremalux tremalux-render tremalux-kmeans tremalux-align tremalux-pack
# Started from samples/, so the open dialog shows the sample files first.
cd samples
exec ../build/bin/tremalux "$@"
