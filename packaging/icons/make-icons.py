#!/usr/bin/env python3
"""Draws the programs' icons from a few shapes, as SVG and as 128x128 PNG.

Run it from this folder after changing a shape; both files are kept in git.
"""
import math
import struct
import zlib

SIZE = 128


def rrect(x, y, w, h, r, color):
    def inside(px, py):
        if not (x <= px <= x + w and y <= py <= y + h):
            return False
        cx = min(max(px, x + r), x + w - r)
        cy = min(max(py, y + r), y + h - r)
        return (px - cx) ** 2 + (py - cy) ** 2 <= r * r
    svg = f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{r}" fill="{color}"/>'
    return inside, color, svg


def circle(cx, cy, r, color):
    svg = f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{color}"/>'
    return (lambda px, py: (px - cx) ** 2 + (py - cy) ** 2 <= r * r), color, svg


def polygon(points, color):
    def inside(px, py):
        result = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    pts = " ".join(f"{x},{y}" for x, y in points)
    return inside, color, f'<polygon points="{pts}" fill="{color}"/>'


def arc(cx, cy, r, width, degrees, color):
    """A stroke along the circle, symmetric about the +x axis, `degrees` wide."""
    half = math.radians(degrees / 2)

    def inside(px, py):
        d = math.hypot(px - cx, py - cy)
        return abs(d - r) <= width / 2 and abs(math.atan2(py - cy, px - cx)) <= half
    x1, y1 = cx + r * math.cos(half), cy - r * math.sin(half)
    x2, y2 = cx + r * math.cos(half), cy + r * math.sin(half)
    svg = (f'<path d="M{x1:.2f},{y1:.2f} A{r},{r} 0 0 1 {x2:.2f},{y2:.2f}" fill="none" '
           f'stroke="{color}" stroke-width="{width}"/>')
    return inside, color, svg


def rgb(color):
    return tuple(int(color[i:i + 2], 16) for i in (1, 3, 5))


def write_png(path, shapes):
    n = 4  # samples per pixel and axis
    rows = []
    for y in range(SIZE):
        row = bytearray([0])
        for x in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    px, py = x + (sx + 0.5) / n, y + (sy + 0.5) / n
                    colour = None
                    for inside, c, _ in shapes:
                        if inside(px, py):
                            colour = c
                    if colour:
                        r, g, b = rgb(colour)
                        acc[0] += r
                        acc[1] += g
                        acc[2] += b
                        acc[3] += 1
            if acc[3]:
                row += bytes([round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]),
                              round(255 * acc[3] / (n * n))])
            else:
                row += bytes(4)
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def write_svg(path, shapes):
    body = "\n  ".join(s[2] for s in shapes)
    with open(path, "w") as f:
        f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" '
                f'viewBox="0 0 {SIZE} {SIZE}">\n  {body}\n</svg>\n')


WHITE = "#ffffff"

# ZCS: a loudspeaker with sound waves on blue.
zcs = [
    rrect(4, 4, 120, 120, 22, "#1d5fa8"),
    polygon([(26, 50), (44, 50), (66, 30), (66, 98), (44, 78), (26, 78)], WHITE),
    arc(66, 64, 20, 8, 80, WHITE),
    arc(66, 64, 34, 8, 84, WHITE),
    arc(66, 64, 48, 8, 86, WHITE),
]

# Q9Manager: a router box with two antennas and status lights on green.
q9 = [
    rrect(4, 4, 120, 120, 22, "#2e7d4f"),
    rrect(34, 22, 8, 52, 4, WHITE),
    rrect(86, 22, 8, 52, 4, WHITE),
    rrect(18, 66, 92, 38, 8, WHITE),
    circle(36, 85, 6, "#2e7d4f"),
    circle(56, 85, 6, "#2e7d4f"),
    circle(76, 85, 6, "#f2b134"),
    rrect(86, 81, 14, 8, 3, "#2e7d4f"),
]

# zdm: a wall keypad with a drawing pen on orange.
zdm = [
    rrect(4, 4, 120, 120, 22, "#c8641e"),
    rrect(22, 16, 60, 96, 10, WHITE),
    rrect(32, 26, 40, 22, 4, "#c8641e"),
    rrect(32, 56, 17, 14, 3, "#c8641e"),
    rrect(55, 56, 17, 14, 3, "#c8641e"),
    rrect(32, 76, 17, 14, 3, "#c8641e"),
    rrect(55, 76, 17, 14, 3, "#c8641e"),
    polygon([(98, 24), (110, 36), (84, 98), (72, 86)], WHITE),
    polygon([(72, 86), (84, 98), (68, 106)], "#f2d2b4"),
]

for name, shapes in (("tavex-zcs", zcs), ("tavex-q9manager", q9), ("tavex-zdm", zdm)):
    write_svg(f"{name}.svg", shapes)
    write_png(f"{name}.png", shapes)
