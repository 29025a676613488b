#!/usr/bin/env python3
"""Draws the floating toolbar's pictures and writes them as .bmp files.

No outside libraries: every shape is a signed distance function sampled 4 x 4 times per
pixel. Glyphs are 16 x 16 (24-bit), 24 x 24 and 32 x 32 (8-bit, run-length encoded) on the
key colour magenta (255, 0, 255), which the buttons leave out when they draw. The background
is drawn by the toolbar itself.

    python3 res/draw_toolbar_pictures.py   # rewrites res/toolbar/*.bmp
"""
import math
import os
import struct

KEY = (255, 0, 255)
SS = 4  # samples per pixel along each axis


def write_bmp(path, width, height, pixels):
    """pixels[y][x] = (r, g, b), top row first."""
    row_size = (width * 3 + 3) & ~3
    image_size = row_size * height
    header = struct.pack('<2sIHHI', b'BM', 54 + image_size, 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, image_size, 3780, 3780, 0, 0)
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for r, g, b in pixels[y]:
            row += bytes((b, g, r))
        row += b'\0' * (row_size - len(row))
        rows.append(bytes(row))
    with open(path, 'wb') as f:
        f.write(header + info + b''.join(rows))


# Signed distances in pixels: negative inside.
def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def box(x0, y0, x1, y1):
    cx, cy, hx, hy = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2

    def d(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0)
    return d


def polygon(points):
    def d(x, y):
        best = float('inf')
        inside = False
        n = len(points)
        for i in range(n):
            (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
            ex, ey = bx - ax, by - ay
            t = max(0.0, min(1.0, ((x - ax) * ex + (y - ay) * ey) / (ex * ex + ey * ey)))
            best = min(best, math.hypot(x - ax - t * ex, y - ay - t * ey))
            if (ay > y) != (by > y) and x < ax + (y - ay) * ex / (ey):
                inside = not inside
        return -best if inside else best
    return d


def segment(ax, ay, bx, by, half_width):
    def d(x, y):
        ex, ey = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * ex + (y - ay) * ey) / (ex * ex + ey * ey)))
        return math.hypot(x - ax - t * ex, y - ay - t * ey) - half_width
    return d


def arc(cx, cy, radius, half_width, start_deg, end_deg):
    """A ring piece from start_deg to end_deg, counter-clockwise, 0 degrees pointing right."""
    def d(x, y):
        a = math.degrees(math.atan2(-(y - cy), x - cx)) % 360
        span = (end_deg - start_deg) % 360
        if (a - start_deg) % 360 <= span:
            return abs(math.hypot(x - cx, y - cy) - radius) - half_width
        ends = []
        for deg in (start_deg, end_deg):
            ex = cx + radius * math.cos(math.radians(deg))
            ey = cy - radius * math.sin(math.radians(deg))
            ends.append(math.hypot(x - ex, y - ey) - half_width)
        return min(ends)
    return d


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def intersect(*shapes):
    return lambda x, y: max(s(x, y) for s in shapes)


def render(width, height, layers, background=None):
    """layers: (shape, fill, outline or None, outline width) painted in order."""
    pixels = []
    for py in range(height):
        row = []
        for px in range(width):
            acc = [0, 0, 0]
            covered = 0
            for sy in range(SS):
                for sx in range(SS):
                    x = px + (sx + 0.5) / SS
                    y = py + (sy + 0.5) / SS
                    colour = background(x, y) if background else None
                    for shape, fill, outline, line in layers:
                        dist = shape(x, y)
                        if dist <= 0:
                            colour = outline if outline and dist > -line else fill
                    if colour is not None:
                        covered += 1
                        for i in range(3):
                            acc[i] += colour[i]
            if covered * 2 < SS * SS:
                row.append(KEY)
            else:
                row.append(tuple(int(round(c / covered)) for c in acc))
        pixels.append(row)
    return pixels


def write_rle8_bmp(path, width, height, pixels):
    """The same picture as 8-bit with a palette of its own colours, run-length encoded: the
    larger glyphs have few colours and long runs, so they cost a fraction of 24-bit."""
    palette, index, rows = [], {}, []
    for y in range(height - 1, -1, -1):
        row = []
        for colour in pixels[y]:
            if colour not in index:
                index[colour] = len(palette)
                palette.append(colour)
            row.append(index[colour])
        rows.append(row)
    if len(palette) > 256:
        raise ValueError(path + ': more than 256 colours')
    data = bytearray()
    for row in rows:
        i = 0
        while i < len(row):
            j = i
            while j < len(row) and row[j] == row[i] and j - i < 255:
                j += 1
            data += bytes((j - i, row[i]))
            i = j
        data += b'\0\0'  # end of line
    data[-2:] = b'\0\1'  # end of picture
    colours = b''.join(bytes((b, g, r, 0)) for r, g, b in palette)
    offset = 54 + len(colours)
    header = struct.pack('<2sIHHI', b'BM', offset + len(data), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 8, 1, len(data), 3780, 3780,
                       len(palette), len(palette))
    with open(path, 'wb') as f:
        f.write(header + info + colours + bytes(data))


def scaled(layers, factor):
    """The layers drawn factor times larger: distances in the larger picture's pixels."""
    def grow(shape):
        return lambda x, y: shape(x / factor, y / factor) * factor
    return [(grow(shape), fill, outline, line * factor) for shape, fill, outline, line in layers]


def glyphs():
    dark_green, green = (0, 90, 0), (40, 190, 40)
    dark_red, red = (120, 0, 0), (220, 30, 30)
    dark_blue, blue = (0, 40, 120), (40, 110, 230)
    brown, yellow, light_yellow = (120, 80, 0), (245, 200, 60), (255, 230, 130)
    white = (255, 255, 255)
    return {
        'start_all': [(polygon([(3.5, 1.5), (14.5, 8), (3.5, 14.5)]), green, dark_green, 1.1)],
        'stop_all': [(box(2.5, 2.5, 13.5, 13.5), red, dark_red, 1.1)],
        'restart_all': [
            (arc(8, 8.5, 5.0, 1.6, 110, 30), blue, dark_blue, 0.9),
            (polygon([(9.2, 0.6), (15.4, 3.4), (10.4, 7.6)]), blue, dark_blue, 0.9),
        ],
        'home_folder': [
            (polygon([(1.5, 3.5), (6, 3.5), (7.5, 5), (14.5, 5), (14.5, 13.5), (1.5, 13.5)]),
             yellow, brown, 1.0),
            (polygon([(3.2, 7.2), (15.5, 7.2), (13.8, 13.5), (1.5, 13.5)]), light_yellow, brown, 1.0),
        ],
        'web_admin': [
            (circle(8, 8, 6.8), (120, 180, 255), dark_blue, 1.0),
            (intersect(circle(8, 8, 6.0), union(
                intersect(union(circle(8, 8, 6.0)), lambda x, y: abs(abs(x - 8) - 3.2 * math.sqrt(
                    max(0.0, 1 - ((y - 8) / 6.0) ** 2))) - 0.45),
                segment(1, 8, 15, 8, 0.45),
                segment(8, 1, 8, 15, 0.45),
                segment(2.5, 4.8, 13.5, 4.8, 0.4),
                segment(2.5, 11.2, 13.5, 11.2, 0.4))), dark_blue, None, 0),
        ],
        'exit': [
            (circle(8, 8, 7), red, dark_red, 1.0),
            (union(segment(5.2, 5.2, 10.8, 10.8, 1.05), segment(10.8, 5.2, 5.2, 10.8, 1.05)),
             white, None, 0),
        ],
    }


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'toolbar')
    os.makedirs(out, exist_ok=True)
    for name, layers in glyphs().items():
        write_bmp(os.path.join(out, name + '.bmp'), 16, 16, render(16, 16, layers))
        # 150 % and 200 %, for monitors of 144 and 192 dpi; between them the larger is scaled
        # down.
        for percent in (150, 200):
            size = 16 * percent // 100
            write_rle8_bmp(os.path.join(out, '%s_%d.bmp' % (name, percent)), size, size,
                           render(size, size, scaled(layers, percent / 100)))


if __name__ == '__main__':
    main()
