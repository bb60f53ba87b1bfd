#!/usr/bin/env python3
"""Makes quilby-style radio grid pages for the demo, the tests and the
benchmark: the same layout as the site's AM and FM tables, deterministic for
a given seed, written in code page 932 like the site's own pages.

  quilby_pages.py all                 samples/quilby/ and tests/quilby/fixtures/
  quilby_pages.py page OUT [options]  one page (see --help)

A page: a navigation bar, the "navi" marker, the grid table (a corner cell
and one linked header cell per station, then one row per five minutes from
05:00 to 05:00 the next morning, with an hour cell at each full hour and one
cell per programme spanning its rows, each programme in a small table of its
own), the footer row and the "link" marker.
"""

import argparse
import os
import random
import sys

SLOT_MINUTES = 5
DAY_START = 5 * 60  # the grid's first row, minutes after midnight

AM_STATIONS = [
    ("", "nhk1", "ＮＨＫ第１"),
    ("", "nhk2", "ＮＨＫ第２"),
    ("", "tbs", "ＴＢＳラジオ"),
    ("", "qr", "文化放送"),
    ("", "lf", "ニッポン放送"),
    ("横浜", "jorf", "ラジオ日本"),
    ("", "afn", "ＡＦＮ"),
    ("水戸", "ibs", "茨城放送"),
    ("宇都宮", "crt", "栃木放送"),
]
FM_STATIONS = [
    ("", "nhkfm", "ＮＨＫ－ＦＭ"),
    ("", "tfm", "ＴＯＫＹＯ　ＦＭ"),
    ("", "jwave", "Ｊ－ＷＡＶＥ"),
    ("", "interfm", "ＩｎｔｅｒＦＭ"),
    ("横浜", "fmy", "ＦＭヨコハマ"),
    ("", "bayfm", "ｂａｙｆｍ"),
    ("浦和", "nack5", "ＮＡＣＫ５"),
    ("", "fmfuji", "エフエム富士"),
]

# Colours with a genre, as the site uses them, and plain ones; some are
# written in capitals as the site's older pages do.
GENRE_WORDS = {"ffffce": "ドラマ", "ffcf9c": "グルメ料理", "ffdddd": "映画", "ddffdd": "音楽", "eeddff": "スポーツ",
               "ddeeff": "アニメ"}
GENRE_COLOURS = sorted(GENRE_WORDS)
PLAIN_COLOURS = ["ffffff", "f0f0f0", "e8f4ff"]

TITLE_HEADS = ["朝の", "昼の", "夜の", "週末", "ザ・", "ひるの", "ミッドナイト", "スーパー", "ラジオ", "音楽の"]
TITLE_BODIES = ["ニュース", "天気予報", "ワイド", "ステーション", "歌謡曲", "クラシック", "ジャズ", "落語",
                "交通情報", "リクエスト", "英会話", "株式市況", "野球中継", "ドラマ", "トーク", "ヒットチャート"]
TITLE_TAILS = ["", "", "", "スペシャル", "アワー", "ナイト", "プラス", "　第２部", "＆ミュージック", "（再）"]
ICONS = [("再", "re"), ("字", "ji"), ("Ｓ", "st"), ("生", "live"), ("新", "new"), ("終", "end"),
         ("前回9・30", "prev")]

# News, traffic and weather spots between the longer shows.
DURATIONS = [5, 5, 5, 5, 10, 10, 10, 15, 15, 20, 25, 30, 30, 45, 60, 90]


def hhmm(minutes):
    minutes %= 24 * 60
    return "%02d:%02d" % (minutes // 60, minutes % 60)


def title(rng):
    return rng.choice(TITLE_HEADS) + rng.choice(TITLE_BODIES) + rng.choice(TITLE_TAILS)


def column(rng, slots, night_break):
    """One station's day: (first slot, span, kind) tiles covering every row.
    kind is "prg" or "off" (a filler, the station off the air)."""
    segments = []
    slot = 0
    while slot < slots:
        if night_break and slot == night_break[0]:
            span = min(night_break[1], slots - slot)
            segments.append((slot, span, "off"))
            slot += span
            continue
        span = rng.choice(DURATIONS) // SLOT_MINUTES
        if night_break and slot < night_break[0] < slot + span:
            span = night_break[0] - slot
        span = min(span, slots - slot)
        segments.append((slot, span, "prg"))
        slot += span
    return segments


def quote(rng, value):
    return "'%s'" % value if rng.random() < 0.2 else value


def programme_cell(rng, start_minutes, span):
    colour = rng.choice(GENRE_COLOURS + PLAIN_COLOURS)
    if rng.random() < 0.15:
        colour = colour.upper()
    chosen = rng.sample(ICONS, rng.choice([0, 0, 1, 1, 2, 3]))
    icons = "".join(
        "<img alt=%s src=/img/icon/i_%s.gif width=12 height=12 border=0>" % (quote(rng, alt), name)
        for alt, name in chosen
    )
    name = title(rng)
    html = (
        "<td rowspan=%s bgcolor=%s valign=top width=14%%>"
        "<table border=0 cellpadding=1 cellspacing=0 width=100%%>"
        "<tr><td valign=top><img src='/img/sp.gif' width=2 height=2></td>"
        "<td><font size=2 color=#333333><b>%s</b> %s</font>%s<br></td></tr></table></td>"
        % (quote(rng, str(span)), quote(rng, "#" + colour), hhmm(start_minutes), name, icons)
    )
    genre = GENRE_WORDS.get(colour.lower(), "")
    return html, (name, hhmm(start_minutes), genre, ",".join(alt for alt, _ in chosen))


def filler_cell(rng, span):
    return "<td rowspan=%s bgcolor=#dddddd width=14%%>放送休止</td>" % quote(rng, str(span))


def page(seed, stations, band, hours=24, night_breaks=True, area="東京", day_start=DAY_START, copies=1):
    """The page text and its programmes. With `copies` above 1 the station
    columns repeat that many times side by side (same spans, new titles): the
    benchmark's wider grids."""
    rng = random.Random(seed)
    slots = hours * 60 // SLOT_MINUTES
    columns = []
    for i, _ in enumerate(stations):
        brk = None
        if night_breaks and i % 3 == 1 and slots > 22 * 12:
            # Some stations go off the air for a few hours after 01:00.
            brk = ((25 * 60 - DAY_START) // SLOT_MINUTES, rng.choice([24, 36, 48]))
        columns.append(column(rng, slots, brk))
    columns = columns * copies
    stations = widen(stations, copies)

    starts = {}
    for k, segments in enumerate(columns):
        for first, span, kind in segments:
            starts.setdefault(first, []).append((k, span, kind))

    programmes = []  # (column, title, start, genre, icon texts) in page order
    out = []
    out.append("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">")
    out.append("<title>ラジオ番組表 %s %s</title></head>" % (area, band))
    out.append("<body bgcolor=#ffffff text=#000000>")
    out.append("<table width=100%><tr><td class=n><a href='/'>トップ</a>｜<a href='/radio/'>ラジオ</a>｜"
               "<a href='/radio/area.html'>地域を選ぶ</a></td></tr></table>")
    out.append("<!--- navi-->")
    out.append("<table border=1 cellpadding=2 cellspacing=0 bordercolor='' width=100%>")
    header = ["<tr><td align=center width=4%><small>時間</small></td>"]
    for before, code, name in stations:
        header.append("<td align=center width=14%%>%s<a href='/radio/st/%s.html' target=main>%s</a></td>"
                      % (before, code, name))
    header.append("</tr>")
    out.append("".join(header))
    for slot in range(slots):
        minutes = day_start + slot * SLOT_MINUTES
        row = ["\t<tr>"]
        if minutes % 60 == 0:
            row.append("<td align=center valign=top width=4%%><b>%d</b></td>" % (minutes // 60 % 24))
        for k, span, kind in sorted(starts.get(slot, [])):
            if kind == "prg":
                html, programme = programme_cell(rng, minutes, span)
                programmes.append((k,) + programme)
                row.append(html)
            else:
                row.append(filler_cell(rng, span))
        row.append("</tr>")
        out.append("".join(row))
    out.append("\t<tr><td colspan=%d align=center class=n><a href='prev.html' target=main>前の日</a>｜"
               "<a href='next.html' target=main>次の日</a></td></tr>" % (len(stations) + 1))
    out.append("<!--- link-->")
    out.append("</table>")
    out.append("<p align=center><small>番組は予告なく変更になる場合があります。</small></p></body></html>")
    return "\r\n".join(out) + "\r\n", programmes


def title_lines(stations, programmes):
    """What the parser gives for each programme, tab-separated: its title
    line when no programme has ended, its title line when some has, its icon
    texts and its end (the next start in its column, empty for the last)."""
    names = [name + ("(%s)" % before if before else "") for before, _, name in stations]
    out = []
    for n, (k, name, start, genre, icons) in enumerate(programmes):
        later = [p for p in programmes[n + 1:] if p[0] == k]
        end = later[0][2] if later else ""
        tail = " %s" % names[k] + (" [%s]" % genre if genre else "")
        some_ended = "%s %s～%s" % (name, start, end) + tail
        none_ended = some_ended if n + 1 < len(programmes) else "%s %s" % (name, start) + tail
        out.append("\t".join((none_ended, some_ended, icons, end)) + "\n")
    return "".join(out)


def write(path, text, encoding="cp932"):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as f:
        f.write(text.encode(encoding))


def widen(stations, times):
    """The station list repeated, for the benchmark's wider grids."""
    wide = []
    for i in range(times):
        for before, code, name in stations:
            wide.append((before, code if i == 0 else "%s%d" % (code, i + 1), name if i == 0 else "%s%d" % (name, i + 1)))
    return wide


def write_all(root):
    write(os.path.join(root, "samples/quilby/tokyo_am.html"), page(1, AM_STATIONS, "AM")[0])
    write(os.path.join(root, "samples/quilby/tokyo_fm.html"), page(2, FM_STATIONS, "FM")[0])
    fixtures = os.path.join(root, "tests/quilby/fixtures")
    # Three hours across midnight, small enough to read, each with the lines
    # that the parser must give for it.
    for name, seed, stations, band in (("am_small", 11, AM_STATIONS[:3], "AM"), ("fm_small", 12, FM_STATIONS[4:6], "FM")):
        text, programmes = small_page(seed, stations, band)
        write(os.path.join(fixtures, name + ".html"), text)
        write(os.path.join(fixtures, name + ".lines.txt"), title_lines(stations, programmes), "utf-8")
    write(os.path.join(fixtures, "no_link_marker.html"),
          page(13, AM_STATIONS[:2], "AM", hours=1)[0].replace("<!--- link-->", "<!--- foot-->"))
    # The last row in front of the link marker stands before the grid table.
    write(os.path.join(fixtures, "row_before_grid.html"),
          "<html><body><table><tr><td>menu</td></tr></table><!--- navi--><table border=1>"
          "<!--- link--></table></body></html>\r\n")


def small_page(seed, stations, band):
    # Three hours from 22:00, so that the grid crosses midnight.
    return page(seed, stations, band, hours=3, night_breaks=False, day_start=22 * 60)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = ap.add_subparsers(dest="cmd", required=True)
    a = sub.add_parser("all", help="write the samples and the test fixtures")
    a.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    p = sub.add_parser("page", help="write one page")
    p.add_argument("out")
    p.add_argument("--band", choices=["AM", "FM"], default="AM")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--copies", type=int, default=1, help="repeat the station columns this many times")
    args = ap.parse_args()
    if args.cmd == "all":
        write_all(os.path.normpath(args.root))
    else:
        stations = AM_STATIONS if args.band == "AM" else FM_STATIONS
        write(args.out, page(args.seed, stations, args.band, copies=args.copies)[0])
    return 0


if __name__ == "__main__":
    sys.exit(main())
