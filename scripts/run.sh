#!/usr/bin/env bash
# Installs what is missing, builds, and starts the tool.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default
# With no display qlquery says so and shows how to run it under Xvfb or use qlq.
exec build/bin/qlquery "$@"
