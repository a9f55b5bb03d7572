#!/usr/bin/env python3
"""Draws the pictures, icons and sounds of the stand-in resource library.

Run it again after changing a drawing: it rewrites every file of this folder
(bitmaps .bmp, icons .ico, sounds .wav) deterministically.
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
FACE = (0xF0, 0xF0, 0xF0)


class Canvas:
    def __init__(self, w, h, bg=(255, 255, 255), alpha=255):
        self.w, self.h = w, h
        self.px = [[(bg[0], bg[1], bg[2], alpha) for _ in range(w)] for _ in range(h)]

    def put(self, x, y, c, a=255):
        if 0 <= x < self.w and 0 <= y < self.h:
            if a >= 255:
                self.px[y][x] = (c[0], c[1], c[2], 255)
            else:
                o = self.px[y][x]
                k = a / 255.0
                na = max(o[3], a)
                self.px[y][x] = tuple(int(o[i] * (1 - k) + c[i] * k) for i in range(3)) + (na,)

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.put(x, y, c)

    def vgrad(self, x0, y0, x1, y1, c0, c1):
        for y in range(y0, y1):
            t = (y - y0) / max(1, y1 - y0 - 1)
            c = tuple(int(c0[i] + (c1[i] - c0[i]) * t) for i in range(3))
            self.rect(x0, y, x1, y + 1, c)

    def round_rect(self, x0, y0, x1, y1, r, c):
        for y in range(y0, y1):
            for x in range(x0, x1):
                dx = max(x0 + r - x - 0.5, 0, x - (x1 - r) + 0.5)
                dy = max(y0 + r - y - 0.5, 0, y - (y1 - r) + 0.5)
                d = math.hypot(dx, dy)
                if d <= r - 0.5:
                    self.put(x, y, c)
                elif d < r + 0.5:
                    self.put(x, y, c, int(255 * (r + 0.5 - d)))

    def circle(self, cx, cy, r, c):
        for y in range(int(cy - r - 2), int(cy + r + 2)):
            for x in range(int(cx - r - 2), int(cx + r + 2)):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if d <= r - 0.5:
                    self.put(x, y, c)
                elif d < r + 0.5:
                    self.put(x, y, c, int(255 * (r + 0.5 - d)))

    def polygon(self, pts, c):
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            for x in range(int(min(xs)), int(max(xs)) + 1):
                hits = 0
                for sx in (0.25, 0.75):
                    for sy in (0.25, 0.75):
                        if inside(pts, x + sx, y + sy):
                            hits += 1
                if hits:
                    self.put(x, y, c, 255 * hits // 4)

    def line(self, x0, y0, x1, y1, width, c):
        dx, dy = x1 - x0, y1 - y0
        n = math.hypot(dx, dy) or 1
        ox, oy = -dy / n * width / 2, dx / n * width / 2
        self.polygon([(x0 + ox, y0 + oy), (x1 + ox, y1 + oy), (x1 - ox, y1 - oy), (x0 - ox, y0 - oy)], c)

    def text(self, x, y, s, c, scale=1):
        for ch in s:
            glyph = FONT.get(ch)
            if glyph is None:
                x += 3 * scale
                continue
            for gy, row in enumerate(glyph):
                for gx, bit in enumerate(row):
                    if bit == '#':
                        self.rect(x + gx * scale, y + gy * scale, x + (gx + 1) * scale, y + (gy + 1) * scale, c)
            x += (len(glyph[0]) + 1) * scale
        return x


def inside(pts, x, y):
    res = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            res = not res
        j = i
    return res


FONT = {
    'N': ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    'O': [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    'R': ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    'V': ["#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."],
    'A': [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    'L': ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    'u': [".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"],
    'm': [".....", ".....", "##.#.", "#.#.#", "#.#.#", "#.#.#", "#.#.#"],
    'e': [".....", ".....", ".###.", "#...#", "#####", "#....", ".###."],
    'n': [".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"],
    '3': ["####.", "....#", "....#", ".###.", "....#", "....#", "####."],
}

# ------------------------------------------------------------ file writers


def write_bmp(name, cv):
    row = (cv.w * 3 + 3) & ~3
    data = bytearray()
    for y in range(cv.h - 1, -1, -1):
        line = bytearray()
        for x in range(cv.w):
            r, g, b, _ = cv.px[y][x]
            line += bytes((b, g, r))
        line += b'\0' * (row - len(line))
        data += line
    hdr = struct.pack('<IiiHHIIiiII', 40, cv.w, cv.h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    fh = struct.pack('<2sIHHI', b'BM', 14 + len(hdr) + len(data), 0, 0, 14 + len(hdr))
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(fh + hdr + data)


def icon_image(cv):
    xor = bytearray()
    for y in range(cv.h - 1, -1, -1):
        for x in range(cv.w):
            r, g, b, a = cv.px[y][x]
            xor += bytes((b, g, r, a))
    mrow = ((cv.w + 31) // 32) * 4
    mask = bytearray()
    for y in range(cv.h - 1, -1, -1):
        bits = bytearray(mrow)
        for x in range(cv.w):
            if cv.px[y][x][3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    hdr = struct.pack('<IiiHHIIiiII', 40, cv.w, cv.h * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return hdr + xor + mask


def write_ico(name, draw):
    images = []
    for size in (16, 32, 48):
        cv = Canvas(size, size, (0, 0, 0), alpha=0)
        draw(cv, size / 32.0)
        images.append((size, icon_image(cv)))
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, img in images:
        out += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    for _, img in images:
        out += img
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(out)


def write_wav(name, notes, rate=22050):
    """notes: (frequency Hz, seconds) pairs; 0 Hz is a pause."""
    samples = bytearray()
    for freq, secs in notes:
        n = int(rate * secs)
        for i in range(n):
            env = min(1.0, i / (0.01 * rate), (n - i) / (0.03 * rate))
            v = 0.0 if freq == 0 else math.sin(2 * math.pi * freq * i / rate) * 0.45 * env
            v += 0.0 if freq == 0 else math.sin(4 * math.pi * freq * i / rate) * 0.1 * env
            samples.append(max(0, min(255, int(128 + v * 127))))
    fmt = struct.pack('<HHIIHH', 1, 1, rate, rate, 1, 8)
    body = b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', len(samples)) + bytes(samples)
    if len(samples) % 2:
        body += b'\0'
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(b'RIFF' + struct.pack('<I', len(body)) + body)

# ------------------------------------------------------------ drawings


def printer(cv, led, sheet=None, paper_colour=(255, 255, 255), jam=False):
    """A desk ink-jet printer, 111 x 88, with its front tray and a sheet."""
    # shadow and body
    cv.round_rect(10, 74, 103, 80, 3, (200, 200, 200))
    cv.round_rect(8, 30, 103, 76, 7, (72, 76, 84))
    cv.vgrad(12, 33, 99, 52, (112, 118, 128), (84, 88, 98))
    # lid and input tray with paper
    cv.polygon([(24, 30), (30, 10), (81, 10), (87, 30)], (222, 224, 228))
    cv.polygon([(28, 29), (33, 13), (78, 13), (83, 29)], paper_colour)
    cv.rect(16, 27, 95, 32, (150, 156, 166))
    # front slot and output tray
    cv.rect(22, 56, 89, 60, (30, 32, 36))
    cv.rect(20, 66, 91, 70, (160, 164, 172))
    # panel: power button and status light
    cv.circle(92, 42, 3, (190, 194, 200))
    cv.circle(82, 42, 3, led)
    # the NORVA stripe in the four ink colours
    for i, c in enumerate(((0, 174, 239), (236, 0, 140), (255, 222, 0), (30, 30, 30))):
        cv.rect(16 + i * 6, 40, 21 + i * 6, 43, c)
    if sheet is not None:
        h = int(4 + sheet * 22)
        cv.rect(30, 58, 81, 58 + h, (255, 255, 255))
        cv.rect(30, 58, 31, 58 + h, (210, 210, 210))
        for k in range(3):
            y = 62 + k * 6
            if y < 58 + h - 2:
                cv.rect(35, y, 70 - k * 8, y + 2, (60, 120, 200) if k == 0 else (150, 150, 150))
    if jam:
        cv.polygon([(34, 54), (52, 47), (58, 60), (70, 50), (78, 58), (60, 66), (44, 60)], (255, 255, 255))
        cv.line(34, 54, 52, 47, 1, (180, 180, 180))


def logo(cv):
    cv.vgrad(0, 0, cv.w, cv.h, (16, 48, 96), (8, 28, 64))
    x = cv.text(8, 7, "NORVA", (255, 255, 255), 2)
    cv.text(10, 26, "Lumen 3", (170, 200, 240), 1)
    for i, c in enumerate(((0, 174, 239), (236, 0, 140), (255, 222, 0), (240, 240, 240))):
        cv.circle(78 + i * 10, 28, 4, c)
    cv.rect(x + 4, 9, x + 6, 21, (0, 174, 239))


def icon_app(cv, s):
    cv.round_rect(int(3 * s), int(12 * s), int(29 * s), int(26 * s), max(1, int(3 * s)), (72, 76, 84))
    cv.rect(int(8 * s), int(4 * s), int(24 * s), int(13 * s), (255, 255, 255))
    cv.rect(int(8 * s), int(20 * s), int(24 * s), int(29 * s), (255, 255, 255))
    for i, c in enumerate(((0, 174, 239), (236, 0, 140), (255, 222, 0))):
        cv.circle((11 + i * 5) * s, 24.5 * s, 2 * s, c)


def icon_info(cv, s):
    cv.circle(16 * s, 16 * s, 14.5 * s, (30, 100, 200))
    cv.circle(16 * s, 9.5 * s, 2.3 * s, (255, 255, 255))
    cv.rect(int(14 * s), int(13.5 * s), int(18.5 * s), int(25 * s), (255, 255, 255))


def icon_pause(cv, s):
    cv.circle(16 * s, 16 * s, 14.5 * s, (240, 140, 0))
    cv.rect(int(10 * s), int(9 * s), int(14 * s), int(23 * s), (255, 255, 255))
    cv.rect(int(18 * s), int(9 * s), int(22 * s), int(23 * s), (255, 255, 255))


def icon_warning(cv, s):
    cv.polygon([(16 * s, 1.5 * s), (31 * s, 29 * s), (1 * s, 29 * s)], (60, 50, 0))
    cv.polygon([(16 * s, 4.5 * s), (28.5 * s, 27.5 * s), (3.5 * s, 27.5 * s)], (255, 210, 0))
    cv.rect(int(14.5 * s), int(11 * s), int(17.5 * s), int(21 * s), (30, 30, 30))
    cv.rect(int(14.5 * s), int(23 * s), int(17.5 * s), int(26 * s), (30, 30, 30))


def icon_error(cv, s):
    cv.circle(16 * s, 16 * s, 14.5 * s, (200, 24, 24))
    cv.line(10 * s, 10 * s, 22 * s, 22 * s, 3.5 * s, (255, 255, 255))
    cv.line(22 * s, 10 * s, 10 * s, 22 * s, 3.5 * s, (255, 255, 255))


def icon_ink_low(cv, s):
    cv.polygon([(16 * s, 2 * s), (25 * s, 17 * s), (7 * s, 17 * s)], (255, 200, 0))
    cv.circle(16 * s, 20 * s, 9.5 * s, (255, 200, 0))
    cv.rect(int(14.5 * s), int(11 * s), int(17.5 * s), int(22 * s), (60, 50, 0))
    cv.rect(int(14.5 * s), int(24 * s), int(17.5 * s), int(27 * s), (60, 50, 0))


def icon_ink_out(cv, s):
    cv.polygon([(16 * s, 2 * s), (25 * s, 17 * s), (7 * s, 17 * s)], (210, 30, 30))
    cv.circle(16 * s, 20 * s, 9.5 * s, (210, 30, 30))
    cv.line(12 * s, 16 * s, 20 * s, 24 * s, 2.6 * s, (255, 255, 255))
    cv.line(20 * s, 16 * s, 12 * s, 24 * s, 2.6 * s, (255, 255, 255))


def main():
    green, amber, red = (40, 200, 60), (255, 170, 0), (230, 30, 30)
    for name, led, kw in (("printer_ready.bmp", green, {}),
                          ("printer_warn.bmp", amber, {}),
                          ("printer_error.bmp", red, {"jam": True})):
        cv = Canvas(111, 88, FACE)
        printer(cv, led, **kw)
        write_bmp(name, cv)
    for i, part in enumerate((0.15, 0.55, 1.0)):
        cv = Canvas(111, 88, FACE)
        printer(cv, green, sheet=part)
        write_bmp("printing_%d.bmp" % (i + 1), cv)
    cv = Canvas(120, 42)
    logo(cv)
    write_bmp("logo.bmp", cv)

    write_ico("app.ico", icon_app)
    write_ico("info.ico", icon_info)
    write_ico("pause.ico", icon_pause)
    write_ico("warning.ico", icon_warning)
    write_ico("error.ico", icon_error)
    write_ico("ink_low.ico", icon_ink_low)
    write_ico("ink_out.ico", icon_ink_out)

    write_wav("paper_out.wav", [(660, 0.12), (0, 0.05), (660, 0.12), (0, 0.05), (880, 0.2)])
    write_wav("paper_jam.wav", [(523, 0.15), (392, 0.15), (330, 0.25)])
    write_wav("box_full.wav", [(440, 0.2), (0, 0.05), (440, 0.2)])
    write_wav("ink_low.wav", [(784, 0.12), (659, 0.2)])
    write_wav("ink_out.wav", [(784, 0.12), (659, 0.12), (523, 0.25)])
    write_wav("no_answer.wav", [(349, 0.3), (0, 0.05), (262, 0.3)])
    write_wav("error.wav", [(220, 0.15), (0, 0.04), (220, 0.15), (0, 0.04), (220, 0.3)])
    write_wav("service.wav", [(587, 0.15), (740, 0.15), (587, 0.25)])


if __name__ == '__main__':
    main()
