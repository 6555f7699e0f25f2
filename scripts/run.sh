#!/usr/bin/env bash
# Sets everything up, builds, and starts the viewer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build
# Started from samples/, so the open dialog shows the sample files first.
cd samples
exec ../build/bin/tremalux "$@"
