#!/usr/bin/env python3
"""Turns the published IPv4-to-country rows into the ip.csv and cc.csv text sources.

Usage: normalise.py NUM_CSV COUNTRY_JSON OUT_DIR

NUM_CSV holds "start,end,CC" lines (numeric IPv4). Its rows overlap in places and
cover blocks that never route publicly, so they are cleaned first:
  * where ranges overlap, the smallest (most specific) one wins,
  * private and reserved blocks are cut out,
  * touching ranges of the same country are merged.
COUNTRY_JSON is the country list of the flag set; it gives the English names.
"""
import heapq
import json
import sys
import unicodedata

RESERVED = [  # (first, last) inclusive
    (0x00000000, 0x00FFFFFF),  # 0/8
    (0x0A000000, 0x0AFFFFFF),  # 10/8
    (0x64400000, 0x647FFFFF),  # 100.64/10
    (0x7F000000, 0x7FFFFFFF),  # 127/8
    (0xA9FE0000, 0xA9FEFFFF),  # 169.254/16
    (0xAC100000, 0xAC1FFFFF),  # 172.16/12
    (0xC0A80000, 0xC0A8FFFF),  # 192.168/16
    (0xE0000000, 0xFFFFFFFF),  # multicast and everything above
]

SPECIAL = {
    "AP": "Asia/Pacific Region",
    "EU": "Europe",
    "A1": "Anonymous Proxy",
    "A2": "Satellite Provider",
}

# Names the flag set spells longer than the table's 36 characters.
SHORT_NAMES = {
    "SH": "Saint Helena",
    "GS": "South Georgia and S. Sandwich Isl.",
}

MAX_NAME = 36


def read_rows(path):
    rows = []
    with open(path, encoding="ascii") as f:
        for order, line in enumerate(f):
            line = line.strip()
            if not line:
                continue
            start, end, cc = line.split(",")
            start, end = int(start), int(end)
            if end < start:
                continue
            rows.append((start, end, cc.upper(), order))
    return rows


def resolve_overlaps(rows):
    """Elementary segments, each owned by the smallest range covering it."""
    events = sorted({r[0] for r in rows} | {r[1] + 1 for r in rows})
    by_start = sorted(rows)
    heap = []  # (size, order, end, cc)
    out = []
    i = 0
    for k, point in enumerate(events[:-1]):
        while i < len(by_start) and by_start[i][0] == point:
            s, e, cc, order = by_start[i]
            heapq.heappush(heap, (e - s, order, e, cc))
            i += 1
        while heap and heap[0][2] < point:
            heapq.heappop(heap)
        if heap:
            seg_end = events[k + 1] - 1
            out.append((point, seg_end, heap[0][3]))
    return out


def drop_reserved(segments):
    out = []
    for s, e, cc in segments:
        pieces = [(s, e)]
        for rs, re_ in RESERVED:
            nxt = []
            for ps, pe in pieces:
                if pe < rs or ps > re_:
                    nxt.append((ps, pe))
                    continue
                if ps < rs:
                    nxt.append((ps, rs - 1))
                if pe > re_:
                    nxt.append((re_ + 1, pe))
            pieces = nxt
        out.extend((ps, pe, cc) for ps, pe in pieces)
    return out


def merge_touching(segments):
    out = []
    for s, e, cc in segments:
        if out and out[-1][2] == cc and out[-1][1] + 1 == s:
            out[-1] = (out[-1][0], e, cc)
        else:
            out.append((s, e, cc))
    return out


def ascii_name(name):
    plain = unicodedata.normalize("NFKD", name).encode("ascii", "ignore").decode()
    return plain


def country_table(json_path, used_codes):
    with open(json_path, encoding="utf-8") as f:
        entries = json.load(f)
    names = {}
    for entry in entries:
        code = entry["code"].upper()
        if len(code) == 2 and (entry.get("iso") or code in used_codes):
            names[code] = ascii_name(entry["name"])
    names.update(SHORT_NAMES)
    names.update(SPECIAL)
    missing = used_codes - names.keys()
    if missing:
        sys.exit("no country name for " + ", ".join(sorted(missing)))
    codes = sorted(names)
    if len(codes) > 255:
        sys.exit("country indexes no longer fit one byte")
    for code in codes:
        if len(names[code]) > MAX_NAME:
            sys.exit("name too long for %s: %s" % (code, names[code]))
    return [(i + 1, code, names[code]) for i, code in enumerate(codes)]


def main():
    num_csv, country_json, out_dir = sys.argv[1:4]
    rows = read_rows(num_csv)
    ranges = merge_touching(drop_reserved(resolve_overlaps(rows)))
    table = country_table(country_json, {cc for _, _, cc in ranges})
    index = {code: i for i, code, _ in table}
    with open(out_dir + "/ip.csv", "w", encoding="ascii", newline="\r\n") as f:
        for s, e, cc in ranges:
            f.write("%d;%d;%d\n" % (s, e, index[cc]))
    with open(out_dir + "/cc.csv", "w", encoding="ascii", newline="\r\n") as f:
        for i, code, name in table:
            f.write("%d;%s;%s\n" % (i, code, name))
    print("normalise: %d rows -> %d ranges, %d countries" % (len(rows), len(ranges), len(table)))


if __name__ == "__main__":
    main()
