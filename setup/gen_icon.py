#!/usr/bin/env python3
"""Draws the setup program's icon: a small portable radio, 32 x 32 pixels in
256 colours, written as an .ico file with one image."""
import struct
import sys

SIZE = 32

# Palette index -> (r, g, b); the other entries of the 256 stay black.
PALETTE = {
    0: (0, 0, 0),
    1: (150, 30, 30),     # body
    2: (205, 70, 60),     # body highlight
    3: (90, 15, 15),      # body shadow
    4: (40, 40, 40),      # speaker
    5: (110, 110, 110),   # speaker holes, antenna
    6: (240, 225, 150),   # dial window
    7: (200, 40, 40),     # dial needle
    8: (230, 230, 230),   # knob
}


def draw():
    """Rows top to bottom; None is transparent."""
    px = [[None] * SIZE for _ in range(SIZE)]

    def put(x, y, c):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            px[y][x] = c

    # Antenna: a slanted line from the body's top right corner.
    for i in range(10):
        put(22 + i // 2, 10 - i, 5)
        put(23 + i // 2, 10 - i, 5)
    # Handle on top.
    for x in range(8, 20):
        put(x, 7, 0)
    for y in range(7, 11):
        put(8, y, 0)
        put(19, y, 0)
    # Body with rounded corners, a light top edge and a dark bottom edge.
    top, bottom, left, right = 10, 28, 2, 29
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            corner = (x in (left, right)) and (y in (top, bottom))
            if corner:
                continue
            edge = x in (left, right) or y in (top, bottom)
            c = 0 if edge else 1
            if not edge and y == top + 1:
                c = 2
            if not edge and y == bottom - 1:
                c = 3
            put(x, y, c)
    # Speaker: a disc with a grid of holes.
    cx, cy, r = 10, 20, 6
    for y in range(cy - r, cy + r + 1):
        for x in range(cx - r, cx + r + 1):
            d = (x - cx) ** 2 + (y - cy) ** 2
            if d <= r * r:
                put(x, y, 5 if (x % 2 == 0 and y % 2 == 0 and d < (r - 1) ** 2) else 4)
    # Dial window with a needle, and a tuning knob below it.
    for y in range(14, 19):
        for x in range(18, 27):
            put(x, y, 0 if y in (14, 18) or x in (18, 26) else 6)
    for y in range(15, 18):
        put(21, y, 7)
    for y in range(21, 26):
        for x in range(20, 25):
            if (x - 22) ** 2 + (y - 23) ** 2 <= 5:
                put(x, y, 8 if (x - 22) ** 2 + (y - 23) ** 2 <= 2 else 0)
    return px


def ico(px):
    palette = b"".join(
        struct.pack("<BBBB", *reversed(PALETTE.get(i, (0, 0, 0))), 0) for i in range(256))
    # Bitmaps are stored bottom row first; the AND mask has one bit per
    # pixel, rows padded to 32 bits, 1 where the pixel is transparent.
    xor = b"".join(bytes(c or 0 for c in row) for row in reversed(px))
    mask = bytearray()
    for row in reversed(px):
        bits = 0
        for c in row:
            bits = bits << 1 | (c is None)
        mask += bits.to_bytes(4, "big")
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 8, 0,
                         len(xor) + len(mask), 0, 0, 256, 0)
    image = header + palette + xor + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 8, len(image), 6 + 16)
    return directory + entry + image


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as f:
        f.write(ico(draw()))
