#!/usr/bin/env bash
# Installs what is missing, builds the release preset, makes the sample data
# and runs the game on it. The game runs in the sample folder, as it would
# in its installation folder: its search path always ends with the "core"
# folder there. Extra arguments go to the game (for example "-path mods/a"
# to search a folder, relative to where this script is started, before
# "core", or "-nosound").
set -euo pipefail

# The game runs in build/sample, so a relative "-path" folder is made
# absolute from where this script was started, as its caller means it.
args=()
expect_folder=0
for arg in "$@"; do
  if [ "$expect_folder" = 1 ] && [ -n "$arg" ] && [ "${arg#/}" = "$arg" ]; then
    arg="$PWD/$arg"
  fi
  expect_folder=0
  [ "$arg" = "-path" ] && expect_folder=1
  args+=("$arg")
done

cd "$(dirname "$0")/.."

bash tools/install_deps.sh

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target kez keztool
bash tools/make_sample_data.sh build/sample build/release/bin/keztool
# Without a desktop (a server, a container, a CI machine) the window cannot
# open and start-up would fail: the game then runs on SDL's dummy video
# driver, where it starts, draws one frame and ends.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  echo "run_game: no desktop (neither DISPLAY nor WAYLAND_DISPLAY is set): running once without a window" >&2
  export SDL_VIDEODRIVER=dummy
fi
cd build/sample
exec ../release/bin/kez ${args[@]+"${args[@]}"}
