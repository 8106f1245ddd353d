#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes pinyin/SyllableIndexData.inc: the syllable number of every GBK hanzi.

Run from the repository root after changing the readings policy, the overrides
below or SyllableTable in pinyin/IMCode.cpp:

    python3 pinyin/tools/make_syllable_index.py

Readings come from the Unihan database of Debian's unicode-data package. Each
GBK code of the three hanzi regions is mapped to Unicode with Python's GBK codec
(it agrees with glibc's iconv on every double-byte code) and given one reading:
the most frequent kHanyuPinlu reading (the erhua suffix "r" is not a reading),
else the first kMandarin reading, else the first kHanyuPinyin reading, else the
first kXHC1983 reading. Tones are stripped and ü is written v (lüe, nüe are
spelled lue, nue; after j, q, x and y it is u). A reading SyllableTable lacks,
a code without a reading and a CJK compatibility ideograph all get 0. OVERRIDES
are applied last. A summary goes to stderr.

The output is the initializer list of SyllableIndex, included by pinyin/IMCode.cpp
where the array is defined constexpr, so that the tables derived from it are
worked out by the compiler.
"""

import argparse
import bz2
import collections
import pathlib
import re
import sys
import unicodedata

REPO = pathlib.Path(__file__).resolve().parents[2]
DEFAULT_UNIHAN = "/usr/share/unicode/Unihan_Readings.txt.bz2"

FIRST_LEAD, LAST_LEAD = 0x81, 0xFE
FIRST_TRAIL, LAST_TRAIL = 0x40, 0xFE
COLUMNS = LAST_TRAIL - FIRST_TRAIL + 1

# (name, lead bytes, trail bytes) of the hanzi regions; every other code is 0.
REGIONS = [
    ("GB2312 hanzi B0A1-F7FE", range(0xB0, 0xF8), range(0xA1, 0xFF)),
    ("GBK/3 8140-A0FE", range(0x81, 0xA1), range(0x40, 0xFF)),
    ("GBK/4 AA40-FEA0", range(0xAA, 0xFF), range(0x40, 0xA1)),
]

# Readings settled by hand, where common use differs from the policy above.
# None means the character gets no syllable.
OVERRIDES = {
    "啊": "a", "阿": "a", "中": "zhong", "文": "wen", "长": "zhang", "行": "hang",
    "重": "zhong", "乐": "le", "了": "le", "还": "huan", "觉": "jiao", "的": "de",
    "地": "di", "得": "de", "都": "dou", "着": "zhe", "便": "bian", "参": "can",
    "藏": "cang", "单": "dan", "角": "jiao", "模": "mo", "省": "sheng", "传": "chuan",
    "度": "du", "差": "cha", "朝": "chao", "调": "tiao", "似": "shi", "厦": "sha",
    "仔": "zai", "薄": "bao", "曾": "ceng", "宿": "xiu", "几": "ji", "谁": "shui",
    "率": "lv", "绿": "lv", "女": "nv", "略": "lue", "虐": "nue", "嗯": "en",
    "诶": "ei", "嗲": "dia", "佛": None, "给": None, "丂": "yu", "們": "men",
    "國": "guo", "學": "xue", "髟": None,
    # SyllableTable keeps lia unused: these read as their other reading, liang.
    "俩": "liang", "倆": "liang",
}

READING_FIELDS = ("kHanyuPinlu", "kMandarin", "kHanyuPinyin", "kXHC1983")
TONE_MARKS = {"\u0300", "\u0301", "\u0304", "\u030C", "\u0302"}  # grave, acute, macron, caron; ê is e


def read_syllable_table(path):
    """Syllable -> number, from SyllableTable in IMCode.cpp."""
    source = path.read_text(encoding="utf-8")
    block = re.search(r"SyllableTable\[SyllableCount\]\[8\]\s*=\s*\{(.*?)\};", source, re.S)
    if not block:
        sys.exit(f"{path}: SyllableTable not found")
    body = re.sub(r"//[^\n]*", "", block.group(1))
    syllables = re.findall(r'"([a-z]*)"', body)
    if len(syllables) != 405:
        sys.exit(f"{path}: SyllableTable has {len(syllables)} entries, expected 405")
    return {s: n for n, s in enumerate(syllables, start=1) if s}


def read_unihan(path):
    """Reading fields per code point, and the Unicode version of the file."""
    readings = collections.defaultdict(dict)
    version = "unknown"
    with bz2.open(path, "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("# Unicode version:"):
                version = line.split(":", 1)[1].strip()
            if line.startswith("#") or not line.strip():
                continue
            code, field, value = line.rstrip("\n").split("\t", 2)
            if field in READING_FIELDS:
                readings[int(code[2:], 16)][field] = value
    return readings, version


def plain(reading):
    """Toneless lower-case spelling with ü written v (but lue, nue, ju, qu, xu, yu)."""
    text = unicodedata.normalize("NFD", reading.lower())
    text = "".join(c for c in text if c not in TONE_MARKS).replace("u\u0308", "v")
    text = re.sub(r"^([jqxy])v", r"\1u", text)
    if text in ("lve", "nve"):
        text = text[0] + "ue"
    return text


def most_frequent_pinlu(value):
    best, best_count = None, -1
    for item in value.split():
        m = re.fullmatch(r"(.+)\((\d+)\)", item)
        reading = plain(m.group(1))
        if reading == "r":  # erhua suffix, as in 儿 r(3254) ér(581)
            continue
        if int(m.group(2)) > best_count:
            best, best_count = reading, int(m.group(2))
    return best


def first_listed(value):
    """First reading of a "page.position:reading,reading page:reading" field."""
    return plain(value.split()[0].split(":")[-1].split(",")[0])


def choose_reading(fields):
    if "kHanyuPinlu" in fields:
        reading = most_frequent_pinlu(fields["kHanyuPinlu"])
        if reading:
            return reading
    if "kMandarin" in fields:
        return plain(fields["kMandarin"].split()[0])
    for field in ("kHanyuPinyin", "kXHC1983"):
        if field in fields:
            return first_listed(fields[field])
    return None


def is_compatibility_ideograph(ch):
    return unicodedata.name(ch, "").startswith("CJK COMPATIBILITY IDEOGRAPH")


def gbk_char(lead, trail):
    try:
        ch = bytes([lead, trail]).decode("gbk")
    except UnicodeDecodeError:
        return None
    return ch if len(ch) == 1 else None


def build_index(syllables, readings):
    index = [0] * ((LAST_LEAD - FIRST_LEAD + 1) * COLUMNS)
    unknown = collections.Counter()
    for _, leads, trails in REGIONS:
        for lead in leads:
            for trail in trails:
                ch = gbk_char(lead, trail) if trail != 0x7F else None
                if ch is None or is_compatibility_ideograph(ch):
                    continue
                reading = choose_reading(readings.get(ord(ch), {}))
                if reading in syllables:
                    index[position(lead, trail)] = syllables[reading]
                elif reading:
                    unknown[reading] += 1
    changed = []
    for ch, reading in OVERRIDES.items():
        code = ch.encode("gbk")
        pos = position(code[0], code[1])
        value = syllables[reading] if reading else 0
        if index[pos] != value:
            changed.append(f"{ch} {code.hex().upper()} {index[pos]}->{value}")
        index[pos] = value
    return index, unknown, changed


def position(lead, trail):
    return (lead - FIRST_LEAD) * COLUMNS + (trail - FIRST_TRAIL)


def report(index, unknown, changed):
    for name, leads, trails in REGIONS:
        codes = [(l, t) for l in leads for t in trails if t != 0x7F]
        filled = sum(1 for l, t in codes if index[position(l, t)])
        print(f"{name}: {filled} of {len(codes)} codes have a syllable", file=sys.stderr)
    nonzero = [p for p, v in enumerate(index) if v]
    as_code = lambda p: f"{FIRST_LEAD + p // COLUMNS:02X}{FIRST_TRAIL + p % COLUMNS:02X}"
    print(f"nonzero: {len(nonzero)}, first {as_code(nonzero[0])}, last {as_code(nonzero[-1])}", file=sys.stderr)
    print("readings without a syllable: " + ", ".join(f"{r} ({n})" for r, n in unknown.most_common()), file=sys.stderr)
    print("overrides that changed a value: " + "; ".join(changed), file=sys.stderr)


def write_source(index, unicode_version, out):
    out.write("// Generated by pinyin/tools/make_syllable_index.py from Unihan_Readings.txt"
              f" (Unicode {unicode_version}); do not edit.\n")
    out.write("// Regenerate: python3 pinyin/tools/make_syllable_index.py\n")
    out.write("// The values of SyllableIndex: one row per lead byte, trail bytes 0x40-0xFE;\n")
    out.write("// each is a SyllableTable number, 0 for none.\n")
    for row in range(LAST_LEAD - FIRST_LEAD + 1):
        out.write(f"// lead byte {FIRST_LEAD + row:02X}\n")
        values = index[row * COLUMNS:(row + 1) * COLUMNS]
        for start in range(0, COLUMNS, 16):
            out.write(" ".join(f"0x{v:03X}," for v in values[start:start + 16]) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--unihan", default=DEFAULT_UNIHAN, help="Unihan_Readings.txt.bz2")
    parser.add_argument("--syllables", default=str(REPO / "pinyin" / "IMCode.cpp"),
                        help="source file holding SyllableTable")
    parser.add_argument("--output", default=str(REPO / "pinyin" / "SyllableIndexData.inc"),
                        help="file to write; '-' for standard output")
    args = parser.parse_args()

    syllables = read_syllable_table(pathlib.Path(args.syllables))
    readings, unicode_version = read_unihan(args.unihan)
    index, unknown, changed = build_index(syllables, readings)
    report(index, unknown, changed)
    if args.output == "-":
        write_source(index, unicode_version, sys.stdout)
        return
    # Written beside the target and renamed, so a failed run leaves the old file.
    target = pathlib.Path(args.output)
    partial = target.with_name(target.name + ".partial")
    with open(partial, "w", encoding="ascii") as out:
        write_source(index, unicode_version, out)
    partial.replace(target)


if __name__ == "__main__":
    main()
