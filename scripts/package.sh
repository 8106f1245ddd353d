#!/usr/bin/env bash
# Builds the Debian package in build-deb/ (Release, Debian's hardening flags,
# without the self-upgrade program: the package manager updates the package)
# and prints its path on the last line.
#   scripts/package.sh [BUILD_DIR]
# Needs dpkg-dev (dpkg-shlibdeps) and file: scripts/setup.sh --all.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-deb}

# The flags Debian builds its packages with; debug information is stripped
# from the package anyway, so it is not made.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
CFLAGS="${CFLAGS//-g /} $CPPFLAGS"
CXXFLAGS="${CXXFLAGS//-g /} $CPPFLAGS"
export CFLAGS CXXFLAGS LDFLAGS

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQL_SELF_UPGRADE=OFF -DQL_BUILD_TESTS=OFF -DQL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target qlquery qlq ql_sample_bank ql_icons ql_man_pages ql_changelog
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/qlquery_*.deb
