#!/usr/bin/env python3
"""Draws the tray program's pictures: the program icon (three sizes) and the
stand-in resource library's notification icons 700-702 and item bitmaps.
Run once; the outputs are kept in the tree."""
import struct
import sys


def printer_pixels(size, body, accent):
    """A printer outline on a transparent ground: body, paper, output tray."""
    px = []
    for y in range(size):
        row = []
        for x in range(size):
            u, v = x / size, y / size
            c = None
            if 0.25 <= u <= 0.75 and 0.08 <= v <= 0.40:
                c = (255, 255, 255, 255)            # paper
            if 0.08 <= u <= 0.92 and 0.36 <= v <= 0.78:
                c = body + (255,)                   # body
                if 0.70 <= u <= 0.82 and 0.46 <= v <= 0.56:
                    c = accent + (255,)             # lamp
            if 0.20 <= u <= 0.80 and 0.78 < v <= 0.92:
                c = (235, 235, 235, 255)            # output
            row.append(c or (0, 0, 0, 0))
        px.append(row)
    return px


def ico_image(size, px):
    # BITMAPINFOHEADER with doubled height, BGRA bottom-up, then the AND mask.
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = b''.join(bytes((b, g, r, a)) for row in reversed(px) for (r, g, b, a) in row)
    stride = ((size + 31) // 32) * 4
    mask = b''
    for row in reversed(px):
        bits = bytearray(stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    return header + xor + mask


def write_ico(path, images):
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    blobs = []
    for size, px in images:
        blob = ico_image(size, px)
        out += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
        blobs.append(blob)
    open(path, 'wb').write(out + b''.join(blobs))


def write_bmp(path, size, colour, mark):
    rows = []
    for y in range(size):
        row = b''
        for x in range(size):
            inside = 2 <= x < size - 2 and 2 <= y < size - 2
            c = colour if inside else (192, 192, 192)
            if mark(x, y):
                c = (255, 255, 255)
            row += bytes((c[2], c[1], c[0]))
        row += b'\0' * ((4 - len(row) % 4) % 4)
        rows.append(row)
    data = b''.join(reversed(rows))
    info = struct.pack('<IiiHHIIiiII', 40, size, size, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    head = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(data), 0, 0, 14 + len(info))
    open(path, 'wb').write(head + info + data)


def main(tray_dir, res_dir):
    blue, green, orange = (40, 90, 180), (40, 150, 70), (220, 120, 30)
    write_ico(f'{tray_dir}/lumtray.ico', [(s, printer_pixels(s, blue, green)) for s in (16, 32, 48)])
    for n, (body, lamp) in enumerate([(blue, green), (green, (255, 255, 0)), (orange, (200, 0, 0))]):
        write_ico(f'{res_dir}/tray{700 + n}.ico', [(s, printer_pixels(s, body, lamp)) for s in (16, 32)])
    write_bmp(f'{res_dir}/tray920.bmp', 16, (40, 90, 180), lambda x, y: x == y or x == 15 - y)
    write_bmp(f'{res_dir}/tray921.bmp', 16, (40, 150, 70), lambda x, y: 6 <= x <= 9 or 6 <= y <= 9)


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
