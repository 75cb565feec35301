#!/usr/bin/env bash
# Installs what is missing, builds the release preset, makes the sample data
# and runs the game on it. The game runs in the sample folder, as it would
# in its installation folder: its search path always ends with the "core"
# folder there. Extra arguments go to the game (for example "-path mods/a"
# to search a folder before "core", or "-nosound").
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install_deps.sh

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target kez keztool
bash tools/make_sample_data.sh build/sample build/release/bin/keztool
cd build/sample
exec ../release/bin/kez "$@"
