#!/usr/bin/env bash
# Writes the World's golden mission file anew from the built release tree:
# mission_v59.mission, a version-59 mission written by the World's writer
# from the byte-built fixture of tests/support/mission_fixtures.h with one
# test entity (the test that makes it also checks the writer against that
# fixture and zlib). Run only on purpose, when the file format or the entity
# classes the world tests register have changed, and look at the change
# before committing it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
bin="${KEZ_BIN_DIR:-$root/build/release/bin}"
KEZ_SOURCE_DIR="$root" KEZ_WRITE_GOLDEN=1 "$bin/test_world" \
  --gtest_filter='MissionFileTest.AVersion59MissionWritesBackByteForByte' > /dev/null
echo "written: $here/mission_v59.mission"
