#!/usr/bin/env bash
# Makes the sample data tree the game runs on (no original data exists here).
# Usage: make_sample_data.sh <folder>
set -euo pipefail
out=${1:?usage: make_sample_data.sh <folder>}
mkdir -p "$out"
