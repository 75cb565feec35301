#!/usr/bin/env bash
# Makes the sample data tree the game runs on (no original data exists here):
# <folder>/core/... written by `keztool sample-data`. Run the game from
# <folder>, whose "core" folder is always on the game's search path.
# Usage: make_sample_data.sh <folder> [keztool]
set -euo pipefail
out=${1:?usage: make_sample_data.sh <folder> [keztool]}
keztool=${2:-$(dirname "$0")/../build/release/bin/keztool}
mkdir -p "$out"
"$keztool" sample-data "$out"
