#!/usr/bin/env bash
# Builds the Debian package in build-deb/ (Release, without the self-upgrade
# program: the package manager updates the package) and prints its path.
#   scripts/package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-deb}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQL_SELF_UPGRADE=OFF -DQL_BUILD_TESTS=OFF -DQL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target qlquery qlq ql_sample_bank ql_icons ql_man_pages ql_changelog
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/qlquery_*.deb
