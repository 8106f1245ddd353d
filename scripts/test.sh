#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds everything and runs the whole test suite
# headless, then builds and checks the Debian package.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh --all
# Unformatted code or a source file without its licence line fails the run.
./scripts/check-format.sh
# Here warnings are errors; the package build (debian/) keeps them warnings.
cmake --preset default -DQL_BUILD_TESTS=ON -DQL_BUILD_BENCH=ON -DQL_WERROR=ON >/dev/null
cmake --build --preset default
ctest --preset default -j"$(nproc)" "$@"
# The Debian package, built from debian/ and inspected, where the packaging
# tools are. Its build leaves the tests out: the suite has just run above.
if command -v dpkg-buildpackage >/dev/null && command -v dh >/dev/null && command -v lintian >/dev/null \
   && command -v desktop-file-validate >/dev/null && command -v appstreamcli >/dev/null; then
  ./scripts/check-package.sh
fi
