#!/usr/bin/env python3
"""Makes morvek-style radio programme-table pages for the demo, the tests and
the benchmark: the site's table layout, deterministic for a given seed, in
code page 932 as the site sends them (some in EUC-JP or UTF-8).

  morvek_pages.py all                 samples/morvek/ and tests/morvek/fixtures/
  morvek_pages.py page OUT [options]  one page (see --help)

A page: a navigation table, the station header row (linked and plain
station cells), the LIST1 marker, then one table row per five minutes from
05:00 to 05:00 the next morning. A row holds an hour cell at each full hour
and one cell for every station column whose programme (or filler) begins in
that row, spanning its rows; the station header row comes again every three
hours. The page's source has CR LF line ends, tabs, image and line-break
tags and vertical-alignment attributes, as the site's does.

Beside each page goes NAME.lines.txt (UTF-8): one line per programme in page
order, "END<TAB>TITLE LINE", END being the minutes from the table's first
row to the programme's end ("-" for a column's last programme), and the
title line as the host shows it while some programme has ended.
"""

import argparse
import os
import random
import sys

SLOT_MINUTES = 5
DAY_START = 5 * 60
LIST1 = "<!" + "-" * 19 + " LIST1 " + "-" * 19 + ">"
CRLF = "\r\n"

# (name, linked): a linked header cell carries the station's link and font
# tags around its name.
STATIONS = [
    ("ＮＨＫ第１", True), ("ＮＨＫ第２", True), ("ＴＢＳラジオ", False), ("文化放送", True),
    ("ニッポン放送", False), ("ラジオ日本", True), ("ＦＭ東京", False), ("Ｊ－ＷＡＶＥ", True),
    ("ラジオ&amp;ミュージック", False), ("ＮＨＫ　ＦＭ", True), ("ＡＦＮ", False), ("ラジオ日経", True),
    ("ＩｎｔｅｒＦＭ", False), ("ＦＭヨコハマ", True), ("ｂａｙｆｍ", False), ("ＮＡＣＫ５", True),
]

GENRES = {"J": "ニュース", "K": "生活", "F": "音楽", "D": "スポーツ", "G": "バラエティ", "M": "自然",
          "H": "教育", "E": "演芸", "C": "映画", "I": "アニメ", "B": "ドラマ"}
# Codes as the site writes them: the letters with a genre, some with a
# second character, and some that give none.
GENRE_CODES = list(GENRES) * 3 + ["JB", "F1", "BD", "", "A", "Z", "1", "9K", "j"]

NAME_HEADS = ["朝の", "昼の", "夜の", "週末", "ザ・", "ひるの", "ミッドナイト", "スーパー", "ラジオ", "音楽の",
              "土曜", "こども", "ふるさと"]
NAME_BODIES = ["ニュース", "天気予報", "ワイド", "ステーション", "歌謡曲", "クラシック", "ジャズ", "落語", "交通情報",
               "リクエスト", "英会話", "株式市況", "野球中継", "ドラマ", "トーク", "ヒットチャート", "深夜便"]
NAME_TAILS = ["", "", "", "スペシャル", "アワー", "ナイト", "プラス", "　第２部", "＆ミュージック"]
MARKERS = ["[再]", "[Ｓ]", "[新]", "[二]", "[多]", "[映]", "[文]", "[SS]", "[デ]", "[Ｗ]", "[双]", "[手話]",
           "[吹]", "[S1]", "[S2]", "[S3]", "[s1]", "[ss]"]
PHRASES = ["今週のテーマ", "リスナーからのお便り", "全国の天気", "交通情報", "スポーツ結果", "新譜紹介",
           "午前7・30ごろ道路情報", "19・00から野球中継", "特集・冬の星座", "名人の一席", "今日の一曲",
           "株価と為替", "作曲家の素顔", "懐かしのメロディーを当時の思い出とともにお届けします",
           "各地の話題をスタジオと中継でつないでお伝えします", "今夜のゲストは話題の新人歌手",
           "番組では皆様からのおはがきとメールをお待ちしております", "暮らしに役立つ情報を専門家がわかりやすく解説します",
           "週末の行楽地の混雑予想と高速道路の渋滞情報", "海外の最新ヒット曲をランキング形式で紹介"]
ROLES = ["[出]", "[司]", "[ゲ]", "[解]", "[作]", "[声]", "[実]", "[監]"]
PEOPLE = ["山田太郎", "佐藤花子", "鈴木一郎", "高橋美咲", "田中健", "伊藤みどり", "渡辺翔", "小林あや"]


def hhmm(minutes):
    minutes %= 24 * 60
    return "%02d:%02d" % (minutes // 60, minutes % 60)


class Programme:
    def __init__(self, rng, start, span, pid):
        self.start, self.span, self.pid = start, span, pid
        self.code = rng.choice(GENRE_CODES)
        name = rng.choice(NAME_HEADS) + rng.choice(NAME_BODIES) + rng.choice(NAME_TAILS)
        markers = rng.sample(MARKERS, rng.choice([0, 0, 1, 1, 2, 3]))
        news = rng.random() < 0.08
        weather = rng.random() < 0.06
        if news:
            markers.insert(rng.randrange(len(markers) + 1), "[ニュース]")
        if weather:
            markers.insert(rng.randrange(len(markers) + 1), "[天気]")
        self.title = name + ("[ニュース]" if news else "") + ("[天気]" if weather else "")
        raw = name[:2] + rng.choice(["", "\t", CRLF]) + name[2:]
        if rng.random() < 0.15:
            raw += '<IMG SRC="/img/%s.gif" width=12 height=12>' % rng.choice(["st", "re", "new"])
        raw += "".join(markers)
        r = rng.random()
        if r < 0.75:
            phrases = rng.sample(PHRASES, rng.choice([3, 4, 5, 6, 7, 8]))
            raw += "▽" * rng.choice([1, 1, 2]) + "▽".join(phrases)
            if rng.random() < 0.3:
                raw += rng.choice(["<BR>", "<br>"]) + rng.choice(PHRASES)
        if r < 0.45 or 0.8 < r < 0.9:
            for role in rng.sample(ROLES, rng.choice([1, 1, 2])):
                for person in rng.sample(PEOPLE, rng.choice([1, 2, 3])):
                    raw += role + rng.choice(["", " ", "　"]) + person + rng.choice([" ", "　", ""])
        self.raw = raw

    def cell(self, rng):
        tt = "<TT>%s　%s" % (hhmm(self.start), self.raw)
        for _ in range(rng.choice([0, 1, 1, 2])):
            tt += '<A HREF ="/tv.php?mode=10&site=007&category=rn&pid=%d&template=detail">%s</A>' % (
                self.pid, rng.choice(["詳細", "番組サイト", "▼"]))
        return "<TD ROWSPAN =%d CLASS = genre%s VALIGN =TOP>%s</TT></TD>" % (self.span, self.code, tt)

    def genre(self):
        return GENRES.get(self.code[:1], "")


def filler(rng, span):
    if rng.random() < 0.5:
        return "<TD ROWSPAN =%d CLASS = empty><TT>&nbsp;</TT></TD>" % span
    return "<TD ROWSPAN =%d CLASS = empty>&nbsp;</TD>" % span


def column(rng, slots, night_break):
    """A station's cells as (first slot, span, is_programme) from the top."""
    cells, slot = [], 0
    while slot < slots:
        if night_break and slot == 20 * 12:  # off the air from 01:00 to 04:00
            cells.append((slot, min(36, slots - slot), False))
            slot += 36
            continue
        if rng.random() < 0.06:
            span = rng.choice([1, 2, 3, 6])
            is_programme = False
        else:
            span = rng.choice([1, 1, 2, 2, 2, 3, 3, 4, 4, 6, 6, 6, 9, 12, 12, 18, 24])
            is_programme = True
        if night_break and slot < 20 * 12 < slot + span:
            span = 20 * 12 - slot
        span = min(span, slots - slot)
        cells.append((slot, span, is_programme))
        slot += span
    return cells


def station_cell(index, name, linked):
    if linked:
        return '<TH align=middle CLASS = station><A HREF ="/station/%d.html"><font color="#FFFFFF">%s</font></A></TH>' % (
            index + 1, name)
    return "<TH align=middle CLASS = station>%s</TH>" % name


def header_row(stations):
    return "<TR><TH>&nbsp;</TH>" + "".join(station_cell(i, n, l) for i, (n, l) in enumerate(stations)) + "</TR>"


def page(seed, stations, hours=24, day_start=DAY_START, charset="Shift_JIS"):
    rng = random.Random(seed)
    slots = hours * 60 // SLOT_MINUTES
    columns = []
    pid = 1000
    for k in range(len(stations)):
        cells = []
        for slot, span, is_programme in column(rng, slots, night_break=(hours == 24 and k % 3 == 2)):
            if is_programme:
                pid += 1
                cells.append((slot, span, Programme(rng, day_start + slot * SLOT_MINUTES, span, pid)))
            else:
                cells.append((slot, span, None))
        columns.append(cells)

    out = ['<HTML>', '<HEAD><META http-equiv="Content-Type" content="text/html; charset=%s">' % charset,
           "<TITLE>ラジオ番組表</TITLE></HEAD>", '<BODY BGCOLOR="#FFFFFF">',
           '<TABLE WIDTH="100%"><TR><TD><A HREF ="/">トップ</A></TD><TD><A HREF ="/tv.php">テレビ</A></TD></TR></TABLE>',
           '<TABLE BORDER=0 CELLSPACING=1 CELLPADDING=2>', header_row(stations), LIST1]
    starts = {}
    for k, cells in enumerate(columns):
        for slot, span, prog in cells:
            starts.setdefault(slot, []).append((k, span, prog))
    order = []  # programmes in page order
    for slot in range(slots):
        if slot and slot % 36 == 0:
            out.append(header_row(stations))
        row = ["<TR>"]
        minutes = day_start + slot * SLOT_MINUTES
        if minutes % 60 == 0:
            row.append("<TH ROWSPAN =12 CLASS = hour>%d</TH>" % ((minutes // 60) % 24))
        for k, span, prog in sorted(starts.get(slot, []), key=lambda c: c[0]):
            if prog is None:
                row.append(filler(rng, span))
            else:
                row.append(CRLF + "\t" + prog.cell(rng))
                order.append((k, prog))
        row.append("</TR>")
        out.append("".join(row))
    out += ["</TABLE>", '<TABLE><TR><TD>番組は変更になる場合があります</TD></TR></TABLE>', "</BODY></HTML>", ""]

    # The title lines the host sees while some programme has ended.
    next_start = {}
    for cells in columns:
        progs = [p for _, _, p in cells if p is not None]
        for a, b in zip(progs, progs[1:] + [None]):
            next_start[a.pid] = b.start if b else None
    lines = []
    for k, prog in order:
        end = next_start[prog.pid]
        line = "%s %s～%s %s" % (prog.title, hhmm(prog.start), hhmm(end) if end is not None else "", stations[k][0])
        if prog.genre():
            line += " [%s]" % prog.genre()
        lines.append("%s\t%s" % ("-" if end is None else str(end - day_start), line))
    return CRLF.join(out), "\n".join(lines) + "\n"


def write(path, text, encoding="cp932"):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as f:
        f.write(text.encode(encoding))


def write_page(path, seed, stations, encoding="cp932", charset="Shift_JIS", **kw):
    text, lines = page(seed, stations, charset=charset, **kw)
    write(path, text, encoding)
    write(os.path.splitext(path)[0] + ".lines.txt", lines, "utf-8")


def widen(stations, times):
    """The station list repeated, for the benchmark's pages with more programmes."""
    return [(name if i == 0 else "%s%d" % (name, i + 1), linked) for i in range(times) for name, linked in stations]


def write_all(root):
    samples = os.path.join(root, "samples/morvek")
    write_page(os.path.join(samples, "tokyo_day.html"), 1, STATIONS)
    # Other areas' pages in the other encodings the converter meets.
    write_page(os.path.join(samples, "osaka_day_eucjp.html"), 2, STATIONS[:4], "euc_jp", "EUC-JP")
    write_page(os.path.join(samples, "sapporo_day_utf8.html"), 3, STATIONS[4:7], "utf-8", "UTF-8")
    # Four hours across midnight, small enough to read and to fuzz.
    write_page(os.path.join(root, "tests/morvek/fixtures/small_night.html"), 11, STATIONS[:3], hours=4,
               day_start=22 * 60)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = ap.add_subparsers(dest="cmd", required=True)
    a = sub.add_parser("all", help="write the samples and the test fixtures")
    a.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    p = sub.add_parser("page", help="write one page and its lines")
    p.add_argument("out")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--wide", type=int, default=1, help="repeat the stations this many times")
    args = ap.parse_args()
    if args.cmd == "all":
        write_all(os.path.normpath(args.root))
    else:
        write_page(args.out, args.seed, widen(STATIONS, args.wide))
    return 0


if __name__ == "__main__":
    sys.exit(main())
