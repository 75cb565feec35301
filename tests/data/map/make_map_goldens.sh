#!/usr/bin/env bash
# Writes the map view's golden files anew from the built release tree; run
# only on purpose, and look at what changed before committing it:
# - frame_full.txt and frame_moved.txt, the draw calls of two frames of the
#   fixture map in tests/engine/map/map_render_golden_test.cpp;
# - sample_map.png, the sample map drawn whole by `keztool map render`
#   (a BMP turned into a PNG by bmp_to_png.py beside this script).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
bin="${KEZ_BIN_DIR:-$root/build/release/bin}"

KEZ_SOURCE_DIR="$root" KEZ_WRITE_GOLDEN=1 "$bin/test_map" --gtest_filter='MapRenderGolden.*' > /dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$bin/keztool" sample-data "$work" > /dev/null
(cd "$work" && "$bin/keztool" map render maps/sample.map "$work/sample_map.bmp")
python3 "$here/bmp_to_png.py" "$work/sample_map.bmp" "$here/sample_map.png"
echo "written: $here/frame_full.txt $here/frame_moved.txt $here/sample_map.png"
