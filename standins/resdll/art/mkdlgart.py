#!/usr/bin/env python3
"""Draws the pictures and icons of the dialogs of the stand-in resource
library: the troubleshooting guide's pages, the double-sided printing strip,
the tray-icon previews, the preference icons and list images, and the
cartridge pictures of the ink-purchase popups.

Run it again after changing a drawing: it rewrites its files of this folder
deterministically. The drawing tools are those of mkart.py.
"""
import math
import os
import struct

from mkart import FACE, FONT, HERE, Canvas, inside, printer, write_bmp, write_ico

FONT.update({
    '0': [".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."],
    '1': ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    '2': [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    ':': [".", "#", ".", ".", ".", "#", "."],
    'B': ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    'C': [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    'D': ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    'G': [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."],
    'H': ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    'K': ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    'M': ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    'P': ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    'Y': ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    '/': ["....#", "....#", "...#.", "..#..", ".#...", "#....", "#...."],
})

WHITE = (255, 255, 255)
INK = {
    "BK": (30, 30, 30), "C": (0, 174, 239), "M": (236, 0, 140), "Y": (255, 222, 0),
    "LC": (120, 210, 245), "LM": (245, 140, 200), "DY": (220, 170, 0), "GR": (0, 150, 80),
    "PH": (20, 20, 40), "MB": (60, 60, 60), "RD": (220, 30, 30), "BL": (30, 80, 210),
    "CLR": (225, 235, 240), "LGY": (170, 170, 170), "CL": (250, 250, 250),
}


def blit(dst, src, ox, oy):
    for y in range(src.h):
        for x in range(src.w):
            r, g, b, _ = src.px[y][x]
            dst.put(ox + x, oy + y, (r, g, b))


def arrow(cv, x0, y0, x1, y1, c, width=4):
    """A straight arrow from (x0, y0) to (x1, y1) with its head at the end."""
    dx, dy = x1 - x0, y1 - y0
    n = math.hypot(dx, dy) or 1
    ux, uy = dx / n, dy / n
    head = width * 2.6
    bx, by = x1 - ux * head, y1 - uy * head
    cv.line(x0, y0, bx, by, width, c)
    cv.polygon([(x1, y1), (bx - uy * head * 0.8, by + ux * head * 0.8), (bx + uy * head * 0.8, by - ux * head * 0.8)], c)


def hard_circle(cv, cx, cy, r, c):
    """A circle without soft edges, for pictures drawn over a mask colour."""
    for y in range(int(cy - r - 1), int(cy + r + 2)):
        for x in range(int(cx - r - 1), int(cx + r + 2)):
            if math.hypot(x + 0.5 - cx, y + 0.5 - cy) <= r:
                cv.put(x, y, c)

# ------------------------------------------------------------ guide pages (160 x 120)


def guide_base(cover_open=False, carriage=False):
    """The printer of the status pane, centred on a white page."""
    pr = Canvas(111, 88, WHITE)
    printer(pr, (40, 200, 60))
    cv = Canvas(160, 120, WHITE)
    blit(cv, pr, 24, 26)
    if cover_open:
        # the lid swung up behind the body, the carriage with its cartridges inside
        cv.polygon([(40, 58), (44, 6), (108, 6), (112, 58)], (205, 208, 214))
        cv.polygon([(44, 56), (48, 10), (104, 10), (108, 56)], (228, 230, 234))
        cv.rect(40, 56, 120, 66, (40, 42, 48))
        if carriage:
            for i, c in enumerate(((30, 30, 30), (0, 174, 239), (236, 0, 140), (255, 222, 0))):
                cv.rect(56 + i * 11, 50, 65 + i * 11, 64, c)
                cv.rect(56 + i * 11, 50, 65 + i * 11, 52, (200, 200, 200))
    return cv


def cartridge_small(cv, x, y, c):
    cv.rect(x, y, x + 10, y + 16, (210, 212, 218))
    cv.rect(x + 1, y + 4, x + 9, y + 15, c)


def guide_pictures():
    red, green = (220, 40, 40), (40, 170, 60)
    cv = guide_base()
    arrow(cv, 76, 50, 76, 12, red)
    write_bmp("guide_open_1.bmp", cv)
    cv = guide_base(cover_open=True, carriage=True)
    write_bmp("guide_open_2.bmp", cv)

    for name, lift in (("guide_lift_1.bmp", 10), ("guide_lift_2.bmp", 34)):
        cv = guide_base(cover_open=True, carriage=True)
        cv.rect(56, 50, 65, 64, (40, 42, 48))
        cartridge_small(cv, 55, 48 - lift, (30, 30, 30))
        arrow(cv, 30, 60, 30, 24, red)
        write_bmp(name, cv)

    cv = guide_base(cover_open=True, carriage=True)
    cv.rect(56, 50, 65, 64, (40, 42, 48))
    cartridge_small(cv, 55, 28, (30, 30, 30))
    arrow(cv, 30, 20, 30, 56, green)
    for k in range(3):
        cv.line(70 + k * 4, 40 - k * 5, 74 + k * 5, 36 - k * 6, 1.5, green)
    write_bmp("guide_insert.bmp", cv)

    for name, pull in (("guide_pull_1.bmp", 8), ("guide_pull_2.bmp", 26)):
        cv = guide_base()
        cv.polygon([(52, 84), (100, 84), (104 + pull // 3, 92 + pull), (48 - pull // 3, 92 + pull)], WHITE)
        cv.line(52, 84, 48 - pull // 3, 92 + pull, 1, (170, 170, 170))
        cv.line(100, 84, 104 + pull // 3, 92 + pull, 1, (170, 170, 170))
        cv.line(48 - pull // 3, 92 + pull, 104 + pull // 3, 92 + pull, 1, (170, 170, 170))
        arrow(cv, 140, 76, 140, 112, red)
        write_bmp(name, cv)

    cv = guide_base()
    for r in (9, 7):
        cv.circle(116, 68, r, (255, 230, 120) if r == 9 else (255, 200, 40))
    cv.circle(116, 68, 3, (190, 194, 200))
    arrow(cv, 146, 30, 122, 60, green)
    write_bmp("guide_button.bmp", cv)

# ------------------------------------------------------------ double-sided strip (418 x 102)


def sheet(cv, x, y, w, h, mark, c=(60, 60, 60)):
    cv.rect(x + 2, y + 2, x + w + 2, y + h + 2, (190, 190, 190))
    cv.rect(x, y, x + w, y + h, WHITE)
    cv.rect(x, y, x + w, y + 1, (150, 150, 150))
    cv.rect(x, y + h - 1, x + w, y + h, (150, 150, 150))
    cv.rect(x, y, x + 1, y + h, (150, 150, 150))
    cv.rect(x + w - 1, y, x + w, y + h, (150, 150, 150))
    if mark:
        cv.text(x + w // 2 - 5, y + h // 2 - 7, mark, c, 2)


def duplex_strip():
    cv = Canvas(418, 102, FACE)
    blue = (30, 100, 200)
    # 1: the front sides come out of the printer
    pr = Canvas(111, 88, FACE)
    printer(pr, (40, 200, 60), sheet=1.0)
    blit(cv, pr, 0, 7)
    # 2: take the printed sheets and turn them over
    sheet(cv, 128, 18, 36, 48, "1")
    sheet(cv, 150, 34, 36, 48, "")
    arrow(cv, 118, 51, 126, 51, blue, 3)
    cv.line(170, 14, 190, 22, 3, blue)
    arrow(cv, 190, 22, 192, 34, blue, 3)
    # 3: put them back into the input tray, printed side down
    pr = Canvas(111, 88, FACE)
    printer(pr, (40, 200, 60), paper_colour=(250, 250, 250))
    blit(cv, pr, 212, 7)
    arrow(cv, 268, 2, 268, 22, blue, 3)
    arrow(cv, 200, 51, 210, 51, blue, 3)
    # 4: then press Continue
    arrow(cv, 330, 51, 340, 51, blue, 3)
    cv.round_rect(348, 32, 414, 70, 6, (120, 124, 132))
    cv.round_rect(350, 34, 412, 68, 5, (236, 238, 242))
    cv.polygon([(374, 40), (392, 51), (374, 62)], (40, 170, 60))
    write_bmp("duplex_steps.bmp", cv)

# ------------------------------------------------------------ tray-icon previews (105 x 80)


def tray_icon(cv, x, y, size, body, lamp):
    """The notification icon of the tray program (scripts/make-tray-art.py) at any size."""
    for j in range(size):
        for i in range(size):
            u, v = i / size, j / size
            c = None
            if 0.25 <= u <= 0.75 and 0.08 <= v <= 0.40:
                c = WHITE
            if 0.08 <= u <= 0.92 and 0.36 <= v <= 0.78:
                c = body
                if 0.70 <= u <= 0.82 and 0.46 <= v <= 0.56:
                    c = lamp
            if 0.20 <= u <= 0.80 and 0.78 < v <= 0.92:
                c = (235, 235, 235)
            if c:
                cv.put(x + i, y + j, c)


def tray_preview(name, icon):
    cv = Canvas(105, 80, (58, 110, 165))
    cv.vgrad(0, 0, 105, 56, (70, 130, 190), (40, 90, 150))
    cv.rect(0, 56, 105, 80, (212, 208, 200))
    cv.rect(0, 56, 105, 57, WHITE)
    cv.rect(40, 60, 102, 77, (190, 186, 178))
    cv.rect(40, 60, 102, 61, (140, 136, 130))
    cv.text(78, 65, "12:00", (20, 20, 20))
    # the balloon over the notification area
    cv.round_rect(8, 6, 72, 46, 6, (120, 120, 100))
    cv.round_rect(9, 7, 71, 45, 5, (255, 255, 225))
    cv.polygon([(44, 45), (56, 45), (52, 58)], (255, 255, 225))
    if icon:
        tray_icon(cv, 46, 61, 16, *icon)
        tray_icon(cv, 24, 10, 32, *icon)
    else:
        tray_icon(cv, 24, 10, 32, (170, 170, 170), (200, 200, 200))
        for k in range(-1, 2):
            cv.line(22 + k, 42, 58 + k, 10, 2, (200, 30, 30))
        cv.rect(46, 61, 62, 77, (190, 186, 178))
    write_bmp(name, cv)


def tray_previews():
    blue, green, orange = (40, 90, 180), (40, 150, 70), (220, 120, 30)
    tray_preview("tray_off.bmp", None)
    tray_preview("tray_pic1.bmp", (blue, green))
    tray_preview("tray_pic2.bmp", (green, (255, 255, 0)))
    tray_preview("tray_pic3.bmp", (orange, (200, 0, 0)))

# ------------------------------------------------------------ preference icons and list images


def icon_tray(cv, s):
    cv.round_rect(int(1 * s), int(18 * s), int(31 * s), int(31 * s), max(1, int(2 * s)), (110, 116, 128))
    cv.rect(int(14 * s), int(21 * s), int(29 * s), int(29 * s), (200, 204, 212))
    tray_icon(cv, int(16 * s), int(21 * s), max(4, int(8 * s)), (40, 90, 180), (40, 150, 70))
    cv.round_rect(int(3 * s), int(2 * s), int(25 * s), int(15 * s), max(1, int(3 * s)), (255, 255, 225))
    cv.polygon([(18 * s, 14 * s), (23 * s, 14 * s), (22 * s, 20 * s)], (255, 255, 225))
    cv.rect(int(7 * s), int(6 * s), int(21 * s), int(8 * s), (90, 90, 90))
    cv.rect(int(7 * s), int(10 * s), int(17 * s), int(12 * s), (90, 90, 90))


def icon_sound(cv, s):
    grey = (60, 64, 72)
    cv.rect(int(4 * s), int(12 * s), int(11 * s), int(21 * s), grey)
    cv.polygon([(10 * s, 12 * s), (19 * s, 4 * s), (19 * s, 28 * s), (10 * s, 21 * s)], grey)
    for k, r in enumerate((5.5, 9.5)):
        for a in range(-40, 41, 4):
            t = math.radians(a)
            cv.circle(19 * s + r * s * math.cos(t), 16.5 * s + r * s * math.sin(t), max(0.8, 1.1 * s), (30, 100, 200))


def list_images():
    """Images 0 (off) and 1 (on) of the notification list, 16 x 16 each, on
    the list's mask colour RGB(0, 0, 128)."""
    navy = (0, 0, 128)
    cv = Canvas(32, 16, navy)
    hard_circle(cv, 8, 8, 6.5, (150, 150, 150))
    hard_circle(cv, 8, 8, 5, (235, 235, 235))
    hard_circle(cv, 24, 8, 6.5, (20, 120, 40))
    hard_circle(cv, 24, 8, 5.5, (40, 170, 60))
    for x, y in ((20, 8), (21, 9), (22, 10), (23, 9), (24, 8), (25, 7), (26, 6), (27, 5)):
        cv.rect(x, y, x + 1, y + 2, WHITE)
    write_bmp("notify_onoff.bmp", cv)

# ------------------------------------------------------------ ink-meter marks


def meter_marks():
    """The ink meters' warning (15000) and end (15001) marks in four sizes
    (ids + 4, + 8, + 12), each with its mask at id + 2: the mask is black
    where the mark is and white around it (drawn with MERGEPAINT), the mark
    is white around its shape (drawn with SRCAND)."""
    for step, size in enumerate((32, 24, 16, 12)):
        for kind, colour in ((0, (255, 200, 0)), (1, (210, 30, 30))):
            mark = Canvas(size, size, WHITE)
            mask = Canvas(size, size, WHITE)
            s = size / 32.0
            shape = [(16 * s, 1.5 * s), (30.5 * s, 29.5 * s), (1.5 * s, 29.5 * s)] if kind == 0 else None
            for cv, fill in ((mark, colour), (mask, (0, 0, 0))):
                if shape:
                    hard_polygon(cv, shape, fill)
                else:
                    hard_circle(cv, 16 * s, 16 * s, 14.5 * s, fill)
            bar = (30, 30, 30) if kind == 0 else WHITE
            if kind == 0:
                mark.rect(int(14.5 * s), int(10 * s), int(17.5 * s) + 1, int(21 * s), bar)
                mark.rect(int(14.5 * s), int(23 * s), int(17.5 * s) + 1, int(26 * s) + 1, bar)
            else:
                mark.rect(int(8 * s), int(14 * s), int(24 * s) + 1, int(18 * s) + 1, bar)
            base = 15000 + kind + 4 * step
            write_bmp("meter_%d.bmp" % base, mark)
            write_bmp("meter_%d.bmp" % (base + 2), mask)


def hard_polygon(cv, pts, c):
    for y in range(cv.h):
        for x in range(cv.w):
            if inside(pts, x + 0.5, y + 0.5):
                cv.put(x, y, c)

# ------------------------------------------------------------ cartridge pictures (96 x 96, 256 colours)


def palette():
    pal = [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
    pal += [(v, v, v) for v in range(8, 256, 7) if v % 51][:40]
    pal += [(0, 0, 0)] * (256 - len(pal))
    return pal


PALETTE = palette()
_NEAREST = {}


def nearest(c):
    if c not in _NEAREST:
        _NEAREST[c] = min(range(len(PALETTE)),
                          key=lambda i: sum((PALETTE[i][k] - c[k]) ** 2 for k in range(3)))
    return _NEAREST[c]


def write_bmp8(name, cv):
    row = (cv.w + 3) & ~3
    data = bytearray()
    for y in range(cv.h - 1, -1, -1):
        line = bytearray(nearest(cv.px[y][x][:3]) for x in range(cv.w))
        data += line + b'\0' * (row - len(line))
    table = b''.join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    hdr = struct.pack('<IiiHHIIiiII', 40, cv.w, cv.h, 1, 8, 0, len(data), 2835, 2835, 256, 0)
    fh = struct.pack('<2sIHHI', b'BM', 14 + len(hdr) + len(table) + len(data), 0, 0, 14 + len(hdr) + len(table))
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(fh + hdr + table + data)


def cartridge(code):
    cv = Canvas(96, 96, WHITE)
    ink = INK[code]
    cv.rect(26, 86, 74, 90, (215, 215, 215))              # shadow
    cv.rect(22, 10, 74, 86, (90, 94, 104))                # shell
    cv.rect(24, 12, 72, 84, (204, 207, 214))
    cv.rect(30, 4, 66, 12, (150, 154, 162))               # clip
    cv.rect(28, 20, 68, 58, ink)                          # ink window
    cv.rect(28, 20, 68, 22, (255, 255, 255) if code not in ("CL", "CLR") else (180, 190, 200))
    if code in ("CL", "CLR"):
        cv.rect(28, 20, 68, 58, (190, 200, 210))
        cv.rect(30, 22, 66, 56, ink)
    cv.rect(28, 62, 68, 80, (16, 48, 96))                 # label
    text = code if code != "BL" else "BL/OR"
    width = len(text) * 6 - 1
    cv.text(48 - width // 2, 68, text, WHITE)
    return cv


def cartridges():
    for code, name in (("CL", 31199), ("BK", 31200), ("C", 31201), ("M", 31202), ("Y", 31203),
                       ("LC", 31204), ("LM", 31205), ("DY", 31206), ("GR", 31207), ("PH", 31208),
                       ("MB", 31209), ("RD", 31210), ("BL", 31221), ("CLR", 31222), ("LGY", 31223)):
        write_bmp8("ink_%d.bmp" % name, cartridge(code))


def main():
    guide_pictures()
    duplex_strip()
    tray_previews()
    write_ico("prefs_tray.ico", icon_tray)
    write_ico("prefs_sound.ico", icon_sound)
    list_images()
    cartridges()
    meter_marks()


if __name__ == '__main__':
    main()
