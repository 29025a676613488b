#!/usr/bin/env python3
"""Draws the panel's pictures pixel by pixel and writes them as .ico and .bmp files.

Every picture is a list of shapes painted in order; each pixel is sampled 4 x 4 times so the
edges come out smooth. No outside libraries: the files are written byte by byte.

    res/draw_panel_pictures.py [output folder]   (default: res/panel beside this script)
"""
import math
import os
import struct
import sys

SUB = 4  # samples per pixel along each axis


# --- shapes: each is a function (x, y) -> bool in picture units (0..1 across the picture) ---

def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r_out, r_in):
    return lambda x, y: r_in * r_in <= (x - cx) ** 2 + (y - cy) ** 2 <= r_out * r_out


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def round_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def polygon(points):
    def inside(x, y):
        result = False
        n = len(points)
        for i in range(n):
            (xa, ya), (xb, yb) = points[i], points[(i + 1) % n]
            if (ya > y) != (yb > y):
                if x < (xb - xa) * (y - ya) / (yb - ya) + xa:
                    result = not result
        return result
    return inside


def thick_line(xa, ya, xb, yb, width):
    dx, dy = xb - xa, yb - ya
    length2 = dx * dx + dy * dy
    half = width / 2.0

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - xa) * dx + (y - ya) * dy) / length2))
        px, py = xa + t * dx, ya + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= half * half
    return inside


def arc(cx, cy, r, width, start_deg, end_deg):
    """A ring segment from start to end angle, degrees, counter-clockwise, y pointing down."""
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if abs(d - r) > width / 2.0:
            return False
        a = math.degrees(math.atan2(cy - y, x - cx)) % 360
        s, e = start_deg % 360, end_deg % 360
        return s <= a <= e if s <= e else a >= s or a <= e
    return inside


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def gear(cx, cy, r_out, r_root, teeth, r_hole):
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if d <= r_hole:
            return False
        if d <= r_root:
            return True
        if d > r_out:
            return False
        a = math.atan2(y - cy, x - cx) * teeth / (2 * math.pi)
        return (a - math.floor(a)) < 0.5
    return inside


# --- colours: fixed or a function of (x, y) ---

def rgb(r, g, b, a=255):
    return (r, g, b, a)


def vertical(top, bottom, y0=0.0, y1=1.0):
    def colour(x, y):
        t = max(0.0, min(1.0, (y - y0) / (y1 - y0)))
        return tuple(int(round(top[i] + (bottom[i] - top[i]) * t)) for i in range(4))
    return colour


def diagonal(first, last):
    def colour(x, y):
        t = max(0.0, min(1.0, (x + (1 - y)) / 2.0))
        return tuple(int(round(first[i] + (last[i] - first[i]) * t)) for i in range(4))
    return colour


# --- rendering ---

def render(size, layers):
    """layers: [(shape, colour)], painted in order. Returns rows of straight-alpha RGBA."""
    pixels = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]  # premultiplied
            for sy in range(SUB):
                for sx in range(SUB):
                    x = (px + (sx + 0.5) / SUB) / size
                    y = (py + (sy + 0.5) / SUB) / size
                    sample = [0.0, 0.0, 0.0, 0.0]
                    for shape, colour in layers:
                        if shape(x, y):
                            c = colour(x, y) if callable(colour) else colour
                            a = c[3] / 255.0
                            for i in range(3):
                                sample[i] = c[i] * a + sample[i] * (1 - a)
                            sample[3] = a + sample[3] * (1 - a)
                    for i in range(4):
                        acc[i] += sample[i]
            n = SUB * SUB
            alpha = acc[3] / n
            if alpha <= 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(int(round(acc[i] / n / alpha)) for i in range(3)) +
                           (int(round(alpha * 255)),))
        pixels.append(row)
    return pixels


# --- file formats ---

def dib_bits(pixels, premultiplied):
    size = len(pixels)
    out = bytearray()
    for row in reversed(pixels):  # bottom-up
        for r, g, b, a in row:
            if premultiplied:
                r, g, b = (r * a + 127) // 255, (g * a + 127) // 255, (b * a + 127) // 255
            out += bytes((b, g, r, a))
    return bytes(out), size


def and_mask(pixels):
    size = len(pixels)
    stride = ((size + 31) // 32) * 4
    out = bytearray()
    for row in reversed(pixels):
        line = bytearray(stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        out += line
    return bytes(out)


def info_header(width, height):
    return struct.pack('<IiiHHIIiiII', 40, width, height, 1, 32, 0, 0, 0, 0, 0, 0)


def write_ico(path, images):
    entries = []
    for pixels in images:
        bits, size = dib_bits(pixels, premultiplied=False)
        data = info_header(size, size * 2) + bits + and_mask(pixels)
        entries.append((size, data))
    offset = 6 + 16 * len(entries)
    head = struct.pack('<HHH', 0, 1, len(entries))
    body = b''
    for size, data in entries:
        head += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        body += data
    with open(path, 'wb') as f:
        f.write(head + body)


def write_bmp(path, pixels):
    bits, size = dib_bits(pixels, premultiplied=True)
    header = info_header(size, size)
    file_header = struct.pack('<2sIHHI', b'BM', 14 + len(header) + len(bits), 0, 0,
                              14 + len(header))
    with open(path, 'wb') as f:
        f.write(file_header + header + bits)


# --- the pictures ---

WHITE = rgb(255, 255, 255)
OUTLINE = rgb(40, 40, 60)


def panel_icon():
    # A blue tile with a white T and a green "running" light.
    return [
        (round_rect(0.03, 0.03, 0.97, 0.97, 0.2), vertical(rgb(70, 140, 230), rgb(20, 60, 150))),
        (rect(0.2, 0.18, 0.8, 0.34), WHITE),
        (rect(0.42, 0.18, 0.58, 0.82), WHITE),
        (circle(0.78, 0.78, 0.17), rgb(255, 255, 255)),
        (circle(0.78, 0.78, 0.12), vertical(rgb(120, 230, 90), rgb(20, 150, 30), 0.66, 0.9)),
    ]


def feather():
    # A quill feather lying from the lower left to the upper right.
    vane = polygon([(0.14, 0.9), (0.2, 0.62), (0.38, 0.36), (0.62, 0.16), (0.9, 0.06),
                    (0.84, 0.3), (0.66, 0.56), (0.42, 0.76), (0.22, 0.86)])
    return [
        (vane, diagonal(rgb(120, 40, 140), rgb(250, 170, 40))),
        (thick_line(0.08, 0.96, 0.86, 0.1, 0.045), rgb(90, 30, 60)),
        (thick_line(0.4, 0.58, 0.52, 0.62, 0.03), rgb(255, 240, 210, 200)),
        (thick_line(0.55, 0.41, 0.68, 0.43, 0.03), rgb(255, 240, 210, 200)),
    ]


def database():
    # A stack of three discs.
    body = vertical(rgb(60, 130, 200), rgb(20, 70, 140))
    layers = [(union(rect(0.16, 0.2, 0.84, 0.8), ellipse(0.5, 0.8, 0.34, 0.13)), body)]
    for y in (0.4, 0.6):
        layers.append((minus(ellipse(0.5, y, 0.34, 0.13), ellipse(0.5, y - 0.045, 0.34, 0.13)),
                       rgb(200, 230, 255)))
    layers.append((ellipse(0.5, 0.2, 0.34, 0.13), rgb(130, 190, 240)))
    layers.append((ellipse(0.5, 0.2, 0.26, 0.08), rgb(170, 215, 250)))
    return layers


def ftp_folder():
    # A folder with an up and a down arrow.
    return [
        (round_rect(0.06, 0.16, 0.46, 0.34, 0.05), rgb(220, 160, 30)),
        (round_rect(0.06, 0.24, 0.94, 0.86, 0.06), vertical(rgb(255, 215, 90), rgb(230, 165, 30))),
        (polygon([(0.25, 0.5), (0.43, 0.3), (0.61, 0.5)]), rgb(30, 140, 40)),
        (rect(0.37, 0.48, 0.49, 0.78), rgb(30, 140, 40)),
        (rect(0.53, 0.4, 0.65, 0.68), rgb(30, 80, 190)),
        (polygon([(0.41, 0.66), (0.59, 0.86), (0.77, 0.66)]), rgb(30, 80, 190)),
    ]


def window_picture():
    return [
        (round_rect(0.05, 0.1, 0.95, 0.9, 0.06), rgb(30, 80, 170)),
        (rect(0.12, 0.3, 0.88, 0.82), WHITE),
        (rect(0.18, 0.4, 0.55, 0.5), rgb(120, 160, 220)),
        (rect(0.18, 0.58, 0.7, 0.66), rgb(160, 190, 230)),
    ]


def start_picture():
    return [(polygon([(0.22, 0.1), (0.9, 0.5), (0.22, 0.9)]),
             vertical(rgb(110, 220, 90), rgb(20, 140, 30)))]


def stop_picture():
    return [(round_rect(0.14, 0.14, 0.86, 0.86, 0.1),
             vertical(rgb(250, 110, 100), rgb(190, 20, 20)))]


def restart_picture():
    blue = rgb(30, 100, 200)
    return [
        (arc(0.5, 0.52, 0.32, 0.16, 110, 400), blue),
        (polygon([(0.5, 0.02), (0.5, 0.4), (0.26, 0.2)]), blue),
    ]


def restore_picture():
    # A curved arrow turning back to the left over a sheet.
    orange = rgb(220, 110, 20)
    return [
        (round_rect(0.3, 0.3, 0.9, 0.95, 0.06), rgb(235, 235, 235)),
        (minus(round_rect(0.3, 0.3, 0.9, 0.95, 0.06), round_rect(0.36, 0.36, 0.84, 0.89, 0.03)),
         rgb(110, 110, 120)),
        (arc(0.45, 0.42, 0.25, 0.14, 0, 160), orange),
        (polygon([(0.0, 0.38), (0.42, 0.38), (0.2, 0.62)]), orange),
    ]


def tools_picture():
    # A red toolbox with its handle.
    return [
        (ring(0.5, 0.38, 0.2, 0.12), rgb(90, 90, 100)),
        (round_rect(0.06, 0.38, 0.94, 0.9, 0.06), vertical(rgb(235, 80, 60), rgb(170, 30, 20))),
        (rect(0.06, 0.56, 0.94, 0.62), rgb(120, 20, 10)),
        (rect(0.42, 0.52, 0.58, 0.68), rgb(230, 200, 80)),
    ]


def config_picture():
    return [(gear(0.5, 0.5, 0.46, 0.34, 8, 0.14), vertical(rgb(150, 160, 175), rgb(80, 90, 105)))]


def about_picture():
    return [
        (circle(0.5, 0.5, 0.46), vertical(rgb(80, 150, 235), rgb(20, 70, 170))),
        (circle(0.5, 0.27, 0.08), WHITE),
        (round_rect(0.42, 0.42, 0.58, 0.82, 0.03), WHITE),
    ]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, 'panel')
    os.makedirs(out, exist_ok=True)
    write_ico(os.path.join(out, 'tarnpanel.ico'), [render(16, panel_icon()), render(32, panel_icon())])
    write_ico(os.path.join(out, 'apache.ico'), [render(32, feather())])
    write_ico(os.path.join(out, 'mysql.ico'), [render(32, database())])
    write_ico(os.path.join(out, 'ftpserv.ico'), [render(32, ftp_folder())])
    menu = {
        'menu_mainwindow': window_picture(),
        'menu_startall': start_picture(),
        'menu_stopall': stop_picture(),
        'menu_restartall': restart_picture(),
        'menu_restorehosts': restore_picture(),
        'menu_tools': tools_picture(),
        'menu_apache': feather(),
        'menu_mysql': database(),
        'menu_ftpserv': ftp_folder(),
        'menu_config': config_picture(),
        'menu_about': about_picture(),
    }
    for name, layers in menu.items():
        write_bmp(os.path.join(out, name + '.bmp'), render(16, layers))


if __name__ == '__main__':
    main()
