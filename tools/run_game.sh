#!/usr/bin/env bash
# Installs what is missing, builds the release preset, makes the sample data
# and runs the game on it. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install_deps.sh

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target kez keztool
bash tools/make_sample_data.sh build/sample
exec build/release/bin/kez -path build/sample "$@"
