#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The whole `qlq search` process beside ripgrep searching the same questions
# (or spell codes) as a text file, on a synthetic bank, with hyperfine.
#
#   bench/search-vs-ripgrep.sh [QUESTIONS]      default 1000000 (4000000 too)
#
# qlq searches through its column cache (made once before the runs, in a
# private XDG_CACHE_HOME); ripgrep stops after 24 matching lines, as the
# search does. The text files hold the questions in UTF-8 and the spell codes,
# one a line, in the bank's index order.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/bin
size=${1:-1000000}
bank=$("$bin/ql_synthetic_bank" "$size")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CACHE_HOME=$work/cache

sqlite3 "$bank" "select Q from GameQ order by Q, spell" | iconv -f GBK -t UTF-8 >"$work/questions.txt"
sqlite3 "$bank" "select spell from GameQ order by Q, spell" >"$work/spell.txt"
"$bin/qlq" search --bank "$bank" 乤乤 >/dev/null 2>&1 || true  # makes the cache

run() {  # name, qlq arguments..., then -- and the ripgrep pattern and file
  local name=$1; shift
  local args=()
  while [ "$1" != "--" ]; do args+=("$1"); shift; done
  shift
  hyperfine -N -i --warmup 3 --runs "${RUNS:-30}" --style basic \
    -n "qlq $name" "$bin/qlq search --bank $bank ${args[*]}" \
    -n "rg $name" "rg -m24 -F $1 $2"
}

run miss 乤乤 -- 乤乤 "$work/questions.txt"
run rare 明月 -- 明月 "$work/questions.txt"
run common 下一句 -- 下一句 "$work/questions.txt"
run initials-common --mode 1 XYJ -- XYJ "$work/spell.txt"
run initials-miss --mode 1 ZZZZZZZZ -- ZZZZZZZZ "$work/spell.txt"
