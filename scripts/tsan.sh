#!/usr/bin/env bash
# Builds what runs on several threads with ThreadSanitizer into build-tsan/ (clang) and runs it:
# the core tests (the summary, the alignment), the session's (the measuring worker's hand-over
# without windows), the runs window's, the shell's and the compare window's tests (the workers
# beside the windows and the loads), and the generator. Any race reported fails the stage.
# Debian's Qt is not built with ThreadSanitizer, so what its libraries do unseen is ignored
# (scripts/tsan-suppressions.txt); every access in our own code is checked.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build-tsan -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTREMALUX_TSAN=ON \
  -- core_tests session_tests runswindow_tests shell_tests comparewindow_tests tremalux-kmeans
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan-suppressions.txt"
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$PWD/build-tsan/config
# Left out: three tests that run on one thread and take minutes under the sanitizer.
single_threaded=CanvasClipping.ClippedLinesHaveExactlyTheUnclippedPixels
single_threaded+=:KMeans.BoundedLloydAssignsExactlyAsPlainLloyd:BinFileTest.LargestAcceptedFileLoadsAndReleases
echo "== core_tests"
build-tsan/bin/core_tests --gtest_brief=1 --gtest_filter="-$single_threaded"
for tests in session_tests runswindow_tests shell_tests comparewindow_tests; do
  echo "== $tests"
  build-tsan/bin/$tests -silent
done
echo "== tremalux-kmeans"
build-tsan/bin/tremalux-kmeans --blobs 6 --points 300 -k 6 --runs 64 --threads 4 --seed 3 -o build-tsan/generated.bin
echo "ThreadSanitizer: no race reported"
