#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds a large question bank of next-line questions ("X的下一句" | "Y") from
# the Tang and Song poems of the npm package chinese-poetry (MIT), turned into
# simplified characters with OpenCC and imported with `qlq import`. Run on
# request only; the tests never need it.
#
#   scripts/make-poetry-bank.sh [BANK]        default: build/poetry.mdb
#
# Environment: QLQ (the qlq to use, default build/bin/qlq), POETRY_FILES (read
# only the first N files of each dynasty, for a quick try), POETRY_QUESTIONS
# (keep only the bank's first N questions: 1000000 makes the bank the OCR
# benchmark's accuracy figures are measured on).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bank=${1:-$root/build/poetry.mdb}
qlq=${QLQ:-$root/build/bin/qlq}
version=2.0.1

for tool in npm opencc python3; do
  command -v "$tool" >/dev/null || { echo "make-poetry-bank: $tool is missing; run scripts/setup.sh" >&2; exit 1; }
done
[ -x "$qlq" ] || { echo "make-poetry-bank: no qlq at $qlq; build it first" >&2; exit 1; }
[ -e "$bank" ] && { echo "make-poetry-bank: $bank exists; remove it or name another" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "fetching chinese-poetry $version" >&2
(cd "$work" && npm pack --silent "chinese-poetry@$version" >/dev/null && tar xzf "chinese-poetry-$version.tgz")

# Each poem's lines split into verses at the punctuation; every verse with
# the one after it in the same poem makes a question. Verses with the
# collection's marks for lost or unreadable characters are left out.
python3 - "$work/package/dist/quantangshi" "${POETRY_FILES:-0}" >"$work/traditional.txt" <<'PY'
import glob, json, re, sys

folder, limit = sys.argv[1], int(sys.argv[2])
split = re.compile(r"[，。！？；：、,.!?;:]+")
unclear = re.compile(r"[□{}\[\]（）()《》〖〗0-9A-Za-z]")

def files(dynasty):
    names = sorted(glob.glob(f"{folder}/poet.{dynasty}.*.json"),
                   key=lambda n: int(n.rsplit(".", 2)[-2]))
    return names[:limit] if limit > 0 else names

out = sys.stdout
for dynasty in ("tang", "song"):
    for name in files(dynasty):
        with open(name, encoding="utf-8") as f:
            poems = json.load(f)
        for poem in poems:
            verses = []
            for line in poem.get("paragraphs", []):
                verses += [v.strip() for v in split.split(line) if v.strip()]
            for a, b in zip(verses, verses[1:]):
                if 2 <= len(a) <= 16 and 2 <= len(b) <= 16 and not unclear.search(a + b) and "|" not in a + b:
                    out.write(f"{a}的下一句|{b}\n")
PY

echo "converting $(wc -l <"$work/traditional.txt") questions to simplified characters" >&2
opencc -c t2s.json -i "$work/traditional.txt" -o "$work/questions.txt"

"$qlq" new-bank "$bank"
# Verses with characters GBK lacks are left out; counted, not listed.
if ! "$qlq" import --bank "$bank" --encoding utf-8 "$work/questions.txt" 2>"$work/import.err"; then
  cat "$work/import.err" >&2
  exit 1
fi
grep -v '不是 utf-8 文本' "$work/import.err" >&2 || true
echo "left out $(grep -c '不是 utf-8 文本' "$work/import.err" || true) lines with characters GBK lacks" >&2
if [ "${POETRY_QUESTIONS:-0}" -gt 0 ]; then
  # A new bank numbers its rows from 1 in the order of the file.
  "$qlq" sql --bank "$bank" "delete from GameQ where rowid > $POETRY_QUESTIONS" >/dev/null
  "$qlq" sql --bank "$bank" "vacuum" >/dev/null
fi
echo "$bank" >&2
