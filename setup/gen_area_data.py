#!/usr/bin/env python3
"""Generates the setup program's area data from the one area table.

Writes the dialog-init resource data that fills the dialog's combo boxes
(each box: its no-area entry, then every AreaName in table order, Shift_JIS)
and a header with the two comma lists of area ids (morvek and quilby).
"""
import argparse
import re
import struct
import sys

# The dialog-init record's message that the framework turns into CB_ADDSTRING.
DLGINIT_ADDSTRING = 0x0403


def read_table(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) != 3 or not all(fields):
                sys.exit(f"{path}:{number}: want AreaName, morvek code, quilby code")
            name, code, key = fields
            if not re.fullmatch(r"[0-9]{3}", code) or not re.fullmatch(r"[a-z]+", key):
                sys.exit(f"{path}:{number}: bad area id")
            rows.append((name, code, key))
    return rows


def read_ids(path):
    ids = {}
    with open(path, encoding="utf-8") as f:
        for m in re.finditer(r"^#define\s+(\w+)\s+(\d+)\s*$", f.read(), re.M):
            ids[m.group(1)] = int(m.group(2))
    return ids


def dlginit(boxes, names):
    out = bytearray()
    for control, first in boxes:
        for text in [first] + names:
            data = text.encode("cp932") + b"\0"
            out += struct.pack("<HHI", control, DLGINIT_ADDSTRING, len(data)) + data
    out += struct.pack("<H", 0)
    return bytes(out)


def lists_header(rows, table_name):
    codes = ",".join(code for _, code, _ in rows)
    keys = ",".join(key for _, _, key in rows)
    return f"""// Generated from {table_name}; do not edit.
#pragma once

namespace qv {{

// How many areas the table has.
inline constexpr int kAreaCount = {len(rows)};
// The morvek area id of every area, in table order, joined by commas.
inline constexpr char kMorvekAreaCodes[] = "{codes}";
// The quilby area key of every area, in table order, joined by commas.
inline constexpr char kQuilbyAreaKeys[] = "{keys}";

}}  // namespace qv
"""


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--table", required=True)
    p.add_argument("--ids", required=True, help="resource header with the control ids")
    p.add_argument("--box", action="append", required=True, metavar="IDC_NAME=TEXT",
                   help="a combo box and its no-area entry, in resource order")
    p.add_argument("--dlginit", required=True)
    p.add_argument("--lists", required=True)
    args = p.parse_args()

    rows = read_table(args.table)
    ids = read_ids(args.ids)
    boxes = []
    for box in args.box:
        name, _, text = box.partition("=")
        if name not in ids:
            sys.exit(f"unknown control {name}")
        boxes.append((ids[name], text))

    with open(args.dlginit, "wb") as f:
        f.write(dlginit(boxes, [name for name, _, _ in rows]))
    with open(args.lists, "w", encoding="ascii", newline="\n") as f:
        f.write(lists_header(rows, args.table.rsplit("/", 1)[-1]))


if __name__ == "__main__":
    main()
