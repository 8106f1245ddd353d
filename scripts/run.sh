#!/usr/bin/env bash
# Installs what is missing, builds, and starts the tool.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default
if [ -x build/bin/qlquery ]; then
  exec build/bin/qlquery "$@"
fi
exec build/bin/qlq --help
