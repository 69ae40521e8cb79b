#!/usr/bin/env python3
"""Draws the three application icons and writes them in every form the build
uses: XPM (the readable source), indexed PNG (installed for the desktop) and
a 4-bit ICO (compiled into the Windows programs).

Each icon is 32 by 32 pixels in a palette of 16 entries, entry 0 being the
transparent background. The pictures are rendered point-sampled at pixel
centres into fixed shade bands, so every pixel is deliberate and the output
is byte-for-byte reproducible; only the Python standard library is used.

    make_icons.py [OUTPUT_DIR]     (default: the directory of this script)
"""

import math
import os
import struct
import sys
import zlib

SIZE = 32
TRANSPARENT = 0


class Icon:
    """A SIZE x SIZE grid of palette indices with a named palette."""

    def __init__(self, name, palette):
        # palette: list of (key, rgb) where rgb is None for transparency.
        if palette[TRANSPARENT][1] is not None or len(palette) > 16:
            raise ValueError("a palette is 16 entries at most, entry 0 transparent")
        self.name = name
        self.keys = [key for key, _ in palette]
        self.colours = [rgb for _, rgb in palette]
        self.pixels = [[TRANSPARENT] * SIZE for _ in range(SIZE)]

    def index(self, key):
        return self.keys.index(key)

    def put(self, x, y, key):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.pixels[y][x] = self.index(key)


# ---------------------------------------------------------------- drawing

def inside_rounded_square(x, y, lo, hi, radius):
    """True if the centre of pixel (x, y) lies in the rounded square."""
    px, py = x + 0.5, y + 0.5
    if not (lo <= px <= hi and lo <= py <= hi):
        return False
    cx = min(max(px, lo + radius), hi - radius)
    cy = min(max(py, lo + radius), hi - radius)
    return (px - cx) ** 2 + (py - cy) ** 2 <= radius ** 2


def draw_tile(icon, outline, light, fill, shade):
    """A rounded backing tile with a one-pixel outline and a bevel that is
    lit from the top left, like the spheres drawn on it."""
    def inside(x, y):
        return inside_rounded_square(x, y, 1.0, 31.0, 5.0)

    def edge(x, y):
        return inside(x, y) and not all(
            inside(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))

    for y in range(SIZE):
        for x in range(SIZE):
            if not inside(x, y):
                continue
            if edge(x, y):
                icon.put(x, y, outline)
            elif edge(x, y - 1) or edge(x - 1, y):
                icon.put(x, y, light)
            elif edge(x, y + 1) or edge(x + 1, y):
                icon.put(x, y, shade)
            else:
                icon.put(x, y, fill)


def segment_distance(px, py, ax, ay, bx, by):
    """Distance from point p to the segment a-b."""
    vx, vy = bx - ax, by - ay
    t = ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy)
    t = min(max(t, 0.0), 1.0)
    return math.hypot(px - (ax + t * vx), py - (ay + t * vy))


def draw_segments(icon, segments, core, halo, core_width, halo_width):
    """Lines as a solid core with a softer halo either side; the halo never
    covers another line's core."""
    for y in range(SIZE):
        for x in range(SIZE):
            d = min(segment_distance(x + 0.5, y + 0.5, *s) for s in segments)
            if d <= core_width / 2:
                icon.put(x, y, core)
            elif d <= halo_width / 2:
                icon.put(x, y, halo)


# Light from the upper left, in front of the picture (screen y points down).
LIGHT = (-0.45, -0.6, 0.66)
VIEW = (0.0, 0.0, 1.0)


def normalised(v):
    n = math.sqrt(sum(c * c for c in v))
    return tuple(c / n for c in v)


def draw_sphere(icon, cx, cy, r, bands, specular, thresholds, shininess=24):
    """A lit sphere: Lambert shading quantised into the given bands (darkest
    first, with thresholds between them), a specular spot on top, and the
    rim two bands darker so the sphere keeps its edge on any backdrop."""
    light = normalised(LIGHT)
    half = normalised(tuple(l + v for l, v in zip(light, VIEW)))
    for y in range(SIZE):
        for x in range(SIZE):
            nx, ny = (x + 0.5 - cx) / r, (y + 0.5 - cy) / r
            d2 = nx * nx + ny * ny
            if d2 > 1.0:
                continue
            nz = math.sqrt(1.0 - d2)
            lambert = max(0.0, nx * light[0] + ny * light[1] + nz * light[2])
            spec = max(0.0, nx * half[0] + ny * half[1] + nz * half[2])
            if spec ** shininess > 0.5:
                icon.put(x, y, specular)
                continue
            band = sum(lambert > t for t in thresholds)
            if math.sqrt(d2) > 1.0 - 0.75 / r:
                band = max(0, band - 2)
            icon.put(x, y, bands[band])


# ------------------------------------------------------------------ icons

def simulator_icon():
    """A small feed-forward network: two inputs, three hidden neurons and
    one output, joined layer to layer, on a deep blue tile."""
    icon = Icon("simulator", [
        ("none", None),
        ("outline", (0x0a, 0x16, 0x2b)),
        ("tile_light", (0x2c, 0x57, 0x8a)),
        ("tile", (0x17, 0x33, 0x57)),
        ("tile_shade", (0x10, 0x24, 0x3f)),
        ("wire_halo", (0x38, 0x6e, 0x9c)),
        ("wire", (0x8c, 0xc8, 0xec)),
        ("in_dark", (0x0d, 0x5c, 0x4d)),
        ("in_mid", (0x18, 0x9c, 0x7c)),
        ("in_light", (0x4d, 0xd6, 0xa6)),
        ("in_high", (0xb0, 0xf5, 0xd5)),
        ("hid_dark", (0x8a, 0x36, 0x0a)),
        ("hid_mid", (0xd9, 0x66, 0x1a)),
        ("hid_light", (0xf5, 0xa0, 0x3c)),
        ("hid_high", (0xff, 0xdc, 0x9a)),
        ("spec", (0xff, 0xff, 0xff)),
    ])
    draw_tile(icon, "outline", "tile_light", "tile", "tile_shade")
    inputs = [(6.5, 11.5), (6.5, 20.5)]
    hidden = [(16.0, 7.0), (16.0, 16.0), (16.0, 25.0)]
    outputs = [(25.5, 16.0)]
    wires = [(a[0], a[1], b[0], b[1])
             for left, right in ((inputs, hidden), (hidden, outputs))
             for a in left for b in right]
    draw_segments(icon, wires, "wire", "wire_halo", 1.0, 1.9)
    green = ["in_dark", "in_mid", "in_light", "in_high"]
    amber = ["hid_dark", "hid_mid", "hid_light", "hid_high"]
    for x, y in inputs + outputs:
        draw_sphere(icon, x, y, 3.1, green, "spec", (0.35, 0.7, 0.9))
    for x, y in hidden:
        draw_sphere(icon, x, y, 3.1, amber, "spec", (0.35, 0.7, 0.9))
    return icon


def viewer_icon():
    """Lit spheres in depth, two joined by a thick rod, on a dark tile: the
    scene the viewer shows, seen from slightly above."""
    icon = Icon("viewer", [
        ("none", None),
        ("outline", (0x05, 0x06, 0x0a)),
        ("tile_light", (0x3a, 0x3f, 0x52)),
        ("tile", (0x12, 0x14, 0x1c)),
        ("tile_shade", (0x0a, 0x0b, 0x10)),
        ("rod_halo", (0x55, 0x5a, 0x66)),
        ("rod", (0xa8, 0xac, 0xb6)),
        ("s_dark", (0x3b, 0x40, 0x4c)),
        ("s_mid", (0x74, 0x7a, 0x88)),
        ("s_light", (0xb0, 0xb6, 0xc2)),
        ("s_high", (0xde, 0xe2, 0xea)),
        ("spec", (0xff, 0xff, 0xff)),
    ])
    draw_tile(icon, "outline", "tile_light", "tile", "tile_shade")
    silver = ["s_dark", "s_mid", "s_light", "s_high"]
    bands = (0.3, 0.62, 0.86)
    # Two rows of two seen in depth, the near row larger; a rod joins the
    # left pair. Drawn back to front so nearer shapes cover farther ones.
    draw_segments(icon, [(10.5, 8.5, 10.0, 21.0)], "rod", "rod_halo", 2.2, 3.2)
    draw_sphere(icon, 10.5, 8.5, 3.2, silver, "spec", bands)
    draw_sphere(icon, 22.0, 8.5, 3.2, silver, "spec", bands)
    draw_sphere(icon, 10.0, 21.0, 5.6, silver, "spec", bands)
    draw_sphere(icon, 22.5, 21.0, 5.6, silver, "spec", bands)
    return icon


def lab_icon():
    """Talvo Lab: a decision boundary splitting the tile into a blue and an
    orange class with a dot of each on its side, and over it the axes of
    the error plot with a falling curve."""
    icon = Icon("talvo-lab", [
        ("none", None),
        ("outline", (0x0b, 0x12, 0x1f)),
        ("tile_light", (0x5a, 0x7d, 0xa8)),
        ("tile_shade", (0x14, 0x20, 0x33)),
        ("blue", (0x2a, 0x4f, 0x86)),
        ("orange", (0x8a, 0x4a, 0x1e)),
        ("blue_dot", (0x6a, 0xb0, 0xff)),
        ("orange_dot", (0xff, 0xa8, 0x5a)),
        ("dot_rim", (0x10, 0x18, 0x26)),
        ("axis", (0xc8, 0xd0, 0xdc)),
        ("curve_halo", (0x9a, 0x86, 0x2a)),
        ("curve", (0xff, 0xe4, 0x6a)),
    ])
    draw_tile(icon, "outline", "tile_light", "blue", "tile_shade")
    # The boundary: a gentle wave from the lower left to the upper right;
    # orange below it.
    blue = icon.index("blue")
    for y in range(SIZE):
        for x in range(SIZE):
            if icon.pixels[y][x] != blue:
                continue
            wave = 17.0 - 0.35 * (x - 16) + 2.5 * math.sin((x + 0.5) / 4.0)
            if y + 0.5 > wave:
                icon.put(x, y, "orange")
    for cx, cy, key in ((12.5, 9.5, "blue_dot"), (20.5, 7.5, "blue_dot"),
                        (14.5, 23.5, "orange_dot"), (23.5, 20.5, "orange_dot")):
        for y in range(SIZE):
            for x in range(SIZE):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if d <= 1.3:
                    icon.put(x, y, key)
                elif d <= 2.1:
                    icon.put(x, y, "dot_rim")
    axes = [(6.5, 5.5, 6.5, 26.5), (6.5, 26.5, 27.0, 26.5)]
    draw_segments(icon, axes, "axis", "axis", 1.0, 1.0)
    curve = [(8.0, 7.0), (10.5, 13.5), (13.5, 18.0), (17.0, 21.0), (21.0, 23.0), (26.0, 24.0)]
    draw_segments(icon, [a + b for a, b in zip(curve, curve[1:])], "curve", "curve_halo", 1.2, 2.4)
    return icon


# ---------------------------------------------------------------- writers

XPM_CHARS = " .+@#$%&*=-;>,')"


def xpm(icon):
    lines = ["/* XPM */",
             "static const char *const %s_xpm[] = {" % icon.name.replace("-", "_"),
             '"%d %d %d 1",' % (SIZE, SIZE, len(icon.colours))]
    for i, rgb in enumerate(icon.colours):
        colour = "None" if rgb is None else "#%02X%02X%02X" % rgb
        lines.append('"%s c %s",' % (XPM_CHARS[i], colour))
    rows = ['"%s"' % "".join(XPM_CHARS[i] for i in row) for row in icon.pixels]
    lines.append(",\n".join(rows))
    lines.append("};")
    return ("\n".join(lines) + "\n").encode("ascii")


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def png(icon):
    """4-bit indexed PNG with a tRNS entry making index 0 transparent."""
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 4, 3, 0, 0, 0)
    palette = b"".join(bytes(rgb or (0, 0, 0)) for rgb in icon.colours)
    alpha = bytes(0 if rgb is None else 255 for rgb in icon.colours)
    raw = b"".join(b"\0" + pack_nibbles(row) for row in icon.pixels)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header)
            + png_chunk(b"PLTE", palette) + png_chunk(b"tRNS", alpha)
            + png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))


def pack_nibbles(row):
    return bytes((row[i] << 4) | row[i + 1] for i in range(0, len(row), 2))


def ico(icon):
    """Classic 4-bit ICO: a 16-entry BGR palette, the colour bitmap bottom-up
    and a 1-bit AND mask that marks the transparent pixels."""
    colours = icon.colours + [(0, 0, 0)] * (16 - len(icon.colours))
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in
                       ((c or (0, 0, 0)) for c in colours))
    xor = b"".join(pack_nibbles(row) for row in reversed(icon.pixels))
    mask = b"".join(
        int("".join("1" if i == TRANSPARENT else "0" for i in row), 2)
        .to_bytes(SIZE // 8, "big") for row in reversed(icon.pixels))
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 4, 0,
                       len(xor) + len(mask), 0, 0, 16, 0)
    image = info + palette + xor + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for icon in (simulator_icon(), viewer_icon(), lab_icon()):
        for ext, write in (("xpm", xpm), ("png", png), ("ico", ico)):
            with open(os.path.join(out, "%s.%s" % (icon.name, ext)), "wb") as f:
                f.write(write(icon))


if __name__ == "__main__":
    main()
