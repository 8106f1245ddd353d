#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and starts the tool.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
# Only what running needs (the programs and the sample bank); the tests and
# benchmarks are configured and built by scripts/test.sh.
cmake --preset default -DQL_BUILD_TESTS=OFF -DQL_BUILD_BENCH=OFF >/dev/null
cmake --build --preset default --target qlquery qlq ql_sample_bank
# With no display qlquery says so and shows how to run it under Xvfb or use qlq.
exec build/bin/qlquery "$@"
