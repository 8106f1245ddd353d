#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a C++ file of the tree is not formatted as .clang-format says, or
# when a source file lacks its licence line. With --fix, formats them instead.
# One pinned clang-format (scripts/setup.sh --all installs it), so that every
# machine formats alike.
set -euo pipefail
cd "$(dirname "$0")/.."
FORMAT=clang-format-14
command -v "$FORMAT" >/dev/null || { echo "$FORMAT is missing: run scripts/setup.sh --all" >&2; exit 1; }
mapfile -t sources < <(git ls-files '*.cpp' '*.h' '*.c')
if [ "${1:-}" = "--fix" ]; then
  "$FORMAT" -i "${sources[@]}"
  exit 0
fi
status=0
if ! "$FORMAT" --dry-run -Werror "${sources[@]}" 2>/tmp/ql-format.$$; then
  grep -E '^[^ ].*: error:' /tmp/ql-format.$$ | sed -e 's/: error:.*//' -e 's/:[0-9]*:[0-9]*$//' | sort -u | sed 's/^/not formatted: /' >&2
  echo "Format them with: scripts/check-format.sh --fix" >&2
  status=1
fi
rm -f /tmp/ql-format.$$
while IFS= read -r f; do
  head -n 3 "$f" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later' || { echo "no licence line: $f" >&2; status=1; }
done < <(git ls-files '*.cpp' '*.h' '*.c' '*.cpp.in' '*.h.in' '*.S.in' '*.py' '*.sh' '*.cmake' 'CMakeLists.txt' '*/CMakeLists.txt' '.ci/run')
exit $status
