#!/usr/bin/env bash
# The layer check passes the repository, and fails a small tree in which a lower
# folder includes a higher one or links what it does not include, naming the place.
set -u
script="$1/scripts/check-layers"
fail() { echo "FAILED: $*"; exit 1; }

out=$(bash "$script" "$1") || fail "the repository itself: $out"

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/core" "$tree/crystal" "$tree/app"
printf 'set(QUARVEL_FOLDERS\n  core crystal app)\n' > "$tree/CMakeLists.txt"
printf 'quarvel_library(core)\n' > "$tree/core/CMakeLists.txt"
printf 'quarvel_library(crystal DEPS quarvel_core)\n' > "$tree/crystal/CMakeLists.txt"
printf '#pragma once\n' > "$tree/core/A.h"
printf '#include "crystal/B.h"\n' > "$tree/crystal/B.cpp"
printf '#pragma once\n#include "core/A.h"\n' > "$tree/crystal/B.h"
printf '#include "core/A.h"\n#include "crystal/B.h"\n#include "app/W.h"\n' > "$tree/app/main.cpp"
out=$(bash "$script" "$tree") || fail "a clean tree was refused: $out"

# Planted: core includes the crystal on its third line.
printf '#include <vector>\n\n#include "crystal/B.h"\n' > "$tree/core/A.cpp"
out=$(bash "$script" "$tree") && fail "an upward include passed"
grep -q '^core/A.cpp:3: core/ includes a higher folder' <<<"$out" || fail "the upward include was not named: $out"
rm "$tree/core/A.cpp"

# Planted: the crystal links app without including it, and includes nothing it does not link.
printf 'quarvel_library(crystal DEPS quarvel_core quarvel_app)\n' > "$tree/crystal/CMakeLists.txt"
out=$(bash "$script" "$tree") && fail "a needless link passed"
grep -q 'links quarvel_app but includes nothing of app/' <<<"$out" || fail "the needless link was not named: $out"

# Planted: the crystal includes core without linking it.
printf 'quarvel_library(crystal)\n' > "$tree/crystal/CMakeLists.txt"
out=$(bash "$script" "$tree") && fail "a missing link passed"
grep -q 'includes core/ but does not link quarvel_core' <<<"$out" || fail "the missing link was not named: $out"
echo "check-layers: planted faults found"
