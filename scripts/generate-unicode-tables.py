#!/usr/bin/env python3
"""Generates the Unicode 13.0.0 tables of framework/text and their conformance test data.

The build never runs this: its output is committed. Run it again only to change
how the tables are stored, from two sources:

  --ucd DIR        a Unicode Character Database directory of version 13.0.0 or
                   later (Debian's unicode-data package installs one at
                   /usr/share/unicode; it is 15.0.0). Later data is cut back to
                   the code points assigned in 13.0.0 (DerivedAge); combining
                   classes, canonical decompositions, composition exclusions
                   and case foldings of those code points never change by
                   Unicode's stability policy.
  --unicode13 DIR  the npm package @unicode/unicode-13.0.0 (install it outside
                   the repository, e.g. npm install --prefix /tmp/ucd13), the
                   13.0.0 property values that are not stable: grapheme break
                   classes, Extended_Pictographic, full composition exclusion
                   and case folding as 13.0.0 published them.

Every table is checked against both sources where both have it; any
disagreement stops the script. Break classes that changed after 13.0.0 are
listed, and conformance lines that touch them are left out, since those lines
state what the later rules say about them.
"""

import argparse
import base64
import bz2
import gzip
import json
import os
import re
import sys

UNICODE_VERSION = (13, 0)

BREAK_CLASSES = ["Other", "CR", "LF", "Control", "Extend", "ZWJ", "Regional_Indicator",
                 "Prepend", "SpacingMark", "L", "V", "T", "LV", "LVT"]
BREAK_ENUM = {"Other": "Other", "CR": "CR", "LF": "LF", "Control": "Control",
              "Extend": "Extend", "ZWJ": "ZWJ", "Regional_Indicator": "RegionalIndicator",
              "Prepend": "Prepend", "SpacingMark": "SpacingMark", "L": "L", "V": "V",
              "T": "T", "LV": "LV", "LVT": "LVT"}

HANGUL_FIRST, HANGUL_LAST = 0xAC00, 0xD7A3


def fail(message):
    sys.exit("generate-unicode-tables: " + message)


def read_lines(path):
    opener = bz2.open if path.endswith(".bz2") else open
    with opener(path, "rt", encoding="utf-8") as handle:
        for line in handle:
            line = line.split("#", 1)[0].strip()
            if line:
                yield line


def find(ucd, *names):
    for name in names:
        for candidate in (name, name + ".bz2"):
            path = os.path.join(ucd, candidate)
            if os.path.exists(path):
                return path
    fail("%s: none of %s" % (ucd, ", ".join(names)))


def code_range(text):
    if ".." in text:
        first, last = text.split("..")
        return int(first, 16), int(last, 16)
    return int(text, 16), int(text, 16)


# --- the later database, cut back to 13.0.0 --------------------------------

def ages(ucd):
    """The code points assigned in 13.0.0, and those assigned after it."""
    assigned, later = set(), set()
    for line in read_lines(find(ucd, "DerivedAge.txt")):
        cps, age = [field.strip() for field in line.split(";")]
        major, minor = (int(part) for part in age.split("."))
        first, last = code_range(cps)
        (assigned if (major, minor) <= UNICODE_VERSION else later).update(range(first, last + 1))
    return assigned, later


def unicode_data(ucd, assigned):
    classes, decompositions = {}, {}
    for line in read_lines(find(ucd, "UnicodeData.txt")):
        fields = line.split(";")
        cp = int(fields[0], 16)
        if cp not in assigned:
            continue
        if int(fields[3]) != 0:
            classes[cp] = int(fields[3])
        mapping = fields[5]
        if mapping and not mapping.startswith("<"):
            decompositions[cp] = [int(part, 16) for part in mapping.split()]
    return classes, decompositions


def later_case_folding(ucd, assigned):
    folding = {}
    for line in read_lines(find(ucd, "CaseFolding.txt")):
        cp, status, mapping = [field.strip() for field in line.split(";")[:3]]
        if status in ("C", "F") and int(cp, 16) in assigned:
            folding[int(cp, 16)] = [int(part, 16) for part in mapping.split()]
    return folding


def later_exclusions(ucd, assigned):
    excluded = set()
    for line in read_lines(find(ucd, "CompositionExclusions.txt")):
        cp = int(line.split()[0], 16)
        if cp in assigned:
            excluded.add(cp)
    return excluded


def later_property(path, assigned, values=None):
    result = {}
    for line in read_lines(path):
        cps, value = [field.strip() for field in line.split(";")[:2]]
        if values is not None and value not in values:
            continue
        first, last = code_range(cps)
        for cp in range(first, last + 1):
            if assigned is None or cp in assigned:
                result[cp] = value
    return result


# --- the npm package of 13.0.0 ---------------------------------------------

BASE64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"
BASE64_VALUE = {char: index for index, char in enumerate(BASE64)}


def decode_deltas(text):
    output, i = [], 0
    while i < len(text):
        x = BASE64_VALUE[text[i]]
        i += 1
        extra = {32: 1, 40: 1, 48: 2, 56: 3}.get(x & 56, 0)
        x &= {0: 63, 1: 15, 2: 7, 3: 7}[extra]
        for _ in range(extra):
            x = (x << 6) | BASE64_VALUE[text[i]]
            i += 1
        output.append(x)
    return output


def npm_ranges(package, prop):
    path = os.path.join(package, prop, "ranges.mjs")
    with open(path, encoding="utf-8") as handle:
        match = re.search(r"decodeRanges\('([^']*)'\)", handle.read())
    if not match:
        fail(path + ": no encoded ranges")
    deltas = decode_deltas(match.group(1))
    ranges, end = [], -1
    for i in range(1, len(deltas), 2):
        begin = end + 1 + deltas[i - 1]
        end = begin + 1 + deltas[i]
        ranges.append((begin, end - 1))  # inclusive
    return ranges


def npm_set(package, prop):
    return {cp for first, last in npm_ranges(package, prop) for cp in range(first, last + 1)}


def npm_map(package, prop):
    path = os.path.join(package, prop, "code-points.mjs")
    with open(path, encoding="utf-8") as handle:
        match = re.search(r"Buffer\.from\('([^']*)', 'base64'\)", handle.read())
    if not match:
        fail(path + ": no encoded map")
    pairs = json.loads(gzip.decompress(base64.b64decode(match.group(1))))
    result = {}
    for key, value in pairs:
        result[key] = list(value) if isinstance(value, list) else [value]
    return result


def check_package(package):
    with open(os.path.join(package, "package.json"), encoding="utf-8") as handle:
        name = json.load(handle)["name"]
    if name != "@unicode/unicode-13.0.0":
        fail("%s is %s, not @unicode/unicode-13.0.0" % (package, name))


# --- the tables -------------------------------------------------------------

def full_decomposition(cp, decompositions):
    if cp not in decompositions:
        return [cp]
    return [part for first in decompositions[cp] for part in full_decomposition(first, decompositions)]


def merge_ranges(values):
    """Sorted (first, last, value) runs of equal values over consecutive code points."""
    ranges = []
    for cp in sorted(values):
        value = values[cp]
        if ranges and ranges[-1][1] == cp - 1 and ranges[-1][2] == value:
            ranges[-1][1] = cp
        else:
            ranges.append([cp, cp, value])
    return [tuple(item) for item in ranges]


def build(args):
    check_package(args.unicode13)
    assigned, assigned_later = ages(args.ucd)
    classes, decompositions = unicode_data(args.ucd, assigned)

    full = {cp: full_decomposition(cp, decompositions) for cp in decompositions}
    if any(len(parts) > 4 for parts in full.values()):
        fail("a full decomposition longer than four code points")

    full_exclusion = npm_set(args.unicode13, "Binary_Property/Full_Composition_Exclusion")
    derived_exclusion = later_exclusions(args.ucd, assigned)
    derived_exclusion |= {cp for cp, parts in decompositions.items() if len(parts) == 1}
    derived_exclusion |= {cp for cp, parts in decompositions.items() if classes.get(parts[0], 0)
                          or classes.get(cp, 0)}
    if full_exclusion != derived_exclusion:
        fail("composition exclusions differ: %s" % sorted(full_exclusion ^ derived_exclusion))
    composites = {}
    for cp, parts in decompositions.items():
        if len(parts) == 2 and cp not in full_exclusion:
            composites[(parts[0] << 21) + parts[1]] = cp

    folding = npm_map(args.unicode13, "Case_Folding/C")
    for cp, mapping in npm_map(args.unicode13, "Case_Folding/F").items():
        folding[cp] = mapping
    if folding != later_case_folding(args.ucd, assigned):
        fail("case folding of 13.0.0 and of the later data cut back to it differ")

    breaks = {}
    for value in BREAK_CLASSES[1:]:
        for cp in npm_set(args.unicode13, "Grapheme_Cluster_Break/" + value):
            if cp in breaks:
                fail("U+%04X has two break classes" % cp)
            breaks[cp] = value
    pictographic = npm_set(args.unicode13, "Binary_Property/Extended_Pictographic")

    later_breaks = later_property(find(args.ucd, "auxiliary/GraphemeBreakProperty.txt",
                                       "GraphemeBreakProperty.txt"), None)
    later_pictographic = set(later_property(find(args.ucd, "emoji/emoji-data.txt", "emoji-data.txt"),
                                            None, {"Extended_Pictographic"}))
    # Later break classes of code points unassigned in both versions are
    # compared too: conformance lines use some of them as plain "Other".
    changed = set(assigned_later)
    for cp in range(0x110000):
        if cp in assigned_later:
            continue
        old, new = breaks.get(cp, "Other"), later_breaks.get(cp, "Other")
        if old != new:
            changed.add(cp)
            print("break class of U+%04X: %s in 13.0.0, %s later" % (cp, old, new),
                  file=sys.stderr)
        if (cp in pictographic) != (cp in later_pictographic):
            changed.add(cp)
            print("Extended_Pictographic of U+%04X changed after 13.0.0" % cp, file=sys.stderr)

    return {
        "classes": classes,
        "full": full,
        "composites": composites,
        "folding": folding,
        "breaks": merge_ranges(breaks),
        "pictographic": [(first, last) for first, last, _ in
                         merge_ranges({cp: True for cp in pictographic})],
        "assigned": assigned,
        "changed": changed,
    }


# --- output -----------------------------------------------------------------

def hex_cp(cp):
    return "0x%04X" % cp


def rows(items, per_line):
    lines = []
    for i in range(0, len(items), per_line):
        lines.append("    " + " ".join(items[i:i + per_line]))
    return "\n".join(lines)


def write_tables(path, tables):
    classes = ["{%s, %d}," % (hex_cp(cp), cls) for cp, cls in sorted(tables["classes"].items())]
    full = []
    for cp, parts in sorted(tables["full"].items()):
        padded = parts + [0] * (4 - len(parts))
        full.append("{%s, {%s}, %d}," % (hex_cp(cp), ", ".join(hex_cp(p) for p in padded),
                                          len(parts)))
    composites = ["{0x%011X, %s}," % (pair, hex_cp(cp))
                  for pair, cp in sorted(tables["composites"].items())]
    folding = []
    for cp, parts in sorted(tables["folding"].items()):
        padded = parts + [0] * (3 - len(parts))
        folding.append("{%s, {%s}, %d}," % (hex_cp(cp), ", ".join(hex_cp(p) for p in padded),
                                             len(parts)))
    breaks = ["{%s, %s, GraphemeBreak::%s}," % (hex_cp(first), hex_cp(last), BREAK_ENUM[value])
              for first, last, value in tables["breaks"]]
    pictographic = ["{%s, %s}," % (hex_cp(first), hex_cp(last))
                    for first, last in tables["pictographic"]]

    sections = [
        ("CombiningClassEntry", "combiningClasses", classes, 6),
        ("DecompositionEntry", "decompositions", full, 2),
        ("CompositeEntry", "composites", composites, 3),
        ("CaseFoldingEntry", "caseFoldings", folding, 2),
        ("GraphemeBreakRange", "graphemeBreaks", breaks, 2),
        ("CodePointRange", "extendedPictographics", pictographic, 4),
    ]
    out = ["// Generated by scripts/generate-unicode-tables.py from the Unicode Character",
           "// Database 13.0.0. Do not edit.", "",
           '#include "unicode_tables.h"', "", "// clang-format off", "", "namespace orvat::unicode {", "",
           "namespace {", ""]
    for entry, name, items, per_line in sections:
        out.append("constexpr %s %sData[] = {" % (entry, name))
        out.append(rows(items, per_line))
        out.append("};")
        out.append("")
    out.append("} // namespace")
    out.append("")
    for entry, name, items, _ in sections:
        accessor = name + "Table"
        out.append("std::span<const %s> %s()" % (entry, accessor))
        out.append("{")
        out.append("    return %sData;" % name)
        out.append("}")
        out.append("")
    out.append("} // namespace orvat::unicode")
    out.append("")
    out.append("// clang-format on")
    with open(path, "w", encoding="utf-8") as handle:
        handle.write("\n".join(out) + "\n")


def compact(cps):
    return " ".join("%X" % cp for cp in cps)


def write_normalization_test(path, ucd, assigned):
    cases, listed = [], []
    part = None
    for line in read_lines(find(ucd, "NormalizationTest.txt")):
        if line.startswith("@"):
            part = line.split()[0]
            continue
        columns = [[int(cp, 16) for cp in field.split()] for field in line.split(";")[:3]]
        if any(cp not in assigned for column in columns for cp in column):
            continue
        if part == "@Part1":
            listed.append(columns[0][0])
        source, nfc, nfd = columns
        cases.append(";".join([compact(source), "" if nfc == source else compact(nfc),
                               "" if nfd == source else compact(nfd)]))
    with open(path, "w", encoding="utf-8") as handle:
        handle.write("# source;NFC;NFD from NormalizationTest.txt, cut back to the code points of\n")
        handle.write("# Unicode 13.0.0; an empty field is the source. \"@listed\": the single code\n")
        handle.write("# points the file lists; NFC keeps every other one as it is.\n")
        handle.write("# Generated by scripts/generate-unicode-tables.py.\n")
        handle.write("@listed " + compact(sorted(listed)) + "\n")
        handle.write("\n".join(cases) + "\n")
    return len(cases)


def write_break_test(path, ucd, changed):
    cases, dropped = [], 0
    for line in read_lines(find(ucd, "auxiliary/GraphemeBreakTest.txt", "GraphemeBreakTest.txt")):
        tokens = line.split()
        cps = [int(token, 16) for token in tokens if token not in ("÷", "×")]
        if any(cp in changed for cp in cps):
            dropped += 1
            continue
        # "+" marks a code point that joins the one before it.
        marks, pending = [], ""
        for token in tokens[1:]:
            if token == "÷":
                pending = ""
            elif token == "×":
                pending = "+"
            else:
                marks.append(pending + "%X" % int(token, 16))
        cases.append(" ".join(marks))
    with open(path, "w", encoding="utf-8") as handle:
        handle.write("# GraphemeBreakTest.txt cut back to the code points and break classes of\n")
        handle.write("# Unicode 13.0.0; \"+\" marks a code point that joins the one before it.\n")
        handle.write("# Generated by scripts/generate-unicode-tables.py.\n")
        handle.write("\n".join(cases) + "\n")
    return len(cases), dropped


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ucd", default="/usr/share/unicode")
    parser.add_argument("--unicode13", default="/tmp/ucd13/node_modules/@unicode/unicode-13.0.0")
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--root", default=root)
    args = parser.parse_args()

    tables = build(args)
    write_tables(os.path.join(args.root, "framework/text/unicode_tables.cpp"), tables)
    test_dir = os.path.join(args.root, "tests/framework/text")
    os.makedirs(test_dir, exist_ok=True)
    normalization = write_normalization_test(os.path.join(test_dir, "normalization_cases.txt"),
                                             args.ucd, tables["assigned"])
    breaks, dropped = write_break_test(os.path.join(test_dir, "grapheme_break_cases.txt"),
                                       args.ucd, tables["changed"])
    print("combining classes %d, decompositions %d, composites %d, case foldings %d, "
          "break ranges %d, pictographic ranges %d" % (
              len(tables["classes"]), len(tables["full"]), len(tables["composites"]),
              len(tables["folding"]), len(tables["breaks"]), len(tables["pictographic"])))
    print("normalization cases %d, break cases %d (%d left out)" % (normalization, breaks, dropped))


if __name__ == "__main__":
    main()
