#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz preset, clang) and fuzzes one target, or
# all of them, for a number of seconds each. New inputs go to a scratch folder;
# copy any crash that is found into tests/fuzz/corpus/<target>/ so the test
# command replays it for ever.
# Usage: tools/fuzz.sh [target|all] [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:-all}
seconds=${2:-60}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

if [ "$target" = all ]; then
  # Each target's seeds are a folder of its name; the corpus folder also
  # holds the scripts that make some of them.
  targets=()
  for folder in tests/fuzz/corpus/*/; do
    targets+=("$(basename "$folder")")
  done
else
  targets=("$target")
fi
for name in "${targets[@]}"; do
  scratch=build/fuzz/corpus-$name
  mkdir -p "$scratch"
  echo "=== fuzzing $name for ${seconds}s ==="
  build/fuzz/bin/fuzz_"$name" -max_total_time="$seconds" -artifact_prefix=build/fuzz/ "$scratch" tests/fuzz/corpus/"$name"
done
