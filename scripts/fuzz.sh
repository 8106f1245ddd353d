#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets (preset fuzz: clang, AddressSanitizer, UBSan)
# and runs each for a while. Not part of the test suite.
#   scripts/fuzz.sh                 every target for 60 s
#   scripts/fuzz.sh 300 decrypt     one target for 5 minutes
# Corpora grow in build-fuzz/corpus/<target>; a failing input is written to
# build-fuzz/crash-* and can be replayed with build-fuzz/bin/ql_fuzz_<target> FILE.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(question_file text_to_spell decrypt ini_file update_info column_cache upgrade_journal)

scripts/setup.sh --all
# clang and its runtime (libFuzzer, sanitizers) are needed here only.
missing=()
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

for t in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$t
  mkdir -p "$corpus"
  seeds=()
  [ "$t" = question_file ] && seeds=(data)
  echo "== ql_fuzz_$t for ${seconds}s"
  build-fuzz/bin/ql_fuzz_"$t" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -artifact_prefix=build-fuzz/ "$corpus" "${seeds[@]}"
done
