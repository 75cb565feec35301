#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test in the release and
# the asan (AddressSanitizer + UndefinedBehaviorSanitizer) presets. Fuzz
# targets replay their seed corpus as ordinary tests in both presets.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install_deps.sh

jobs=$(nproc)
for preset in release asan; do
  echo "=== preset $preset ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
