#!/usr/bin/env python3
"""Writes the golden pictures of the software renderer tests.

Run on purpose only, when the expected drawing really changes:
    python3 tests/data/render/make_render_golden.py
Every pixel is computed here from the drawing rules (palette light and tint
in single precision, the corner-shade gradient in integers, the blends by
the 8-bit weights, the 16.16 line stepping and the quarter-unit isometric
projection), independently of the engine's code. The pictures are binary
PPM files (RGB); 16-bit results are stored with each 5- or 6-bit channel
shifted up to 8 bits. The whole-window scene is a PNG file.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = 16, 12
BACKGROUND = (10, 20, 30)
BYTE_SCALE = 0.003921569


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def to_byte(v):
    s = f32(v * 255.0)
    if not s > 0.0:
        return 0
    if s >= 255.0:
        return 255
    return int(s)


# The tile and sprite pictures, shared with the test: palette entries and
# rows of runs (kind, indexes, alphas).
PALETTE = [(200, 100, 50), (40, 160, 240), (255, 255, 255), (0, 0, 0)]
SHADOW = 3
TILE = [
    [(0, 1, None, None), (1, 6, [0, 1, 0, 1, 0, 1], None), (0, 1, None, None)],
    [(1, 8, [1, 0, 1, 0, 1, 0, 1, 0], None)],
    [(1, 8, [2] * 8, None)],
    [(2, 2, [0, 1], [100, 200]), (1, 6, [0, 1, 0, 1, 0, 1], None)],
    [(1, 8, [0] * 8, None)],
    [(2, 2, [0, 1], [60, 180]), (1, 6, [1] * 6, None)],
]
# The sprite's picture goes through a sprite file, which stores pictures
# without their palette: the shadow index then reads as 0, so the sprite's
# palette holds the same colours with the shadow's black first.
SPRITE_PALETTE = [(0, 0, 0), (200, 100, 50), (40, 160, 240), (255, 255, 255)]
SPRITE_SHADOW = 0
SPRITE = [
    [(0, 1, None, None), (1, 3, [1, 2, 3], None), (0, 1, None, None)],
    [(3, 2, None, [60, 200]), (2, 2, [2, 3], [90, 240]), (0, 1, None, None)],
    [(1, 4, [3, 2, 1, 2], None), (0, 1, None, None)],
]


def cells(rows):
    out = []
    for row in rows:
        r = []
        for kind, n, idx, alphas in row:
            for i in range(n):
                r.append((kind, idx[i] if idx else None, alphas[i] if alphas else None))
        out.append(r)
    return out


def palette_colour(c, multiply=(1.0, 1.0, 1.0), fade=None, fade_amount=0.0):
    ch = [f32(f32(float(v)) * f32(BYTE_SCALE)) for v in c]
    if fade_amount > 0:
        ch = [f32(ch[i] + f32(f32(f32(fade[i]) - ch[i]) * f32(fade_amount))) for i in range(3)]
    ch = [f32(ch[i] * f32(multiply[i])) for i in range(3)]
    return tuple(to_byte(v) for v in ch)


def fmt565(c):
    return ((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3)


def blend(s, d, a, bits):
    na = 255 - a
    if bits == 32:
        return tuple(((s[i] * a + d[i] * na) >> 8) & 0xFF for i in range(3))
    masks = (0xF800, 0x07E0, 0x001F)
    sv, dv = s, d
    out = 0
    for m in masks:
        out |= (((sv & m) * a + (dv & m) * na) >> 8) & m
    return out


class Buffer:
    def __init__(self, bits, w=W, h=H):
        self.bits = bits
        self.w, self.h = w, h
        bg = BACKGROUND if bits == 32 else fmt565(BACKGROUND)
        self.px = [[bg] * w for _ in range(h)]

    def inside(self, x, y):
        return 0 <= x < self.w and 0 <= y < self.h

    def put(self, x, y, v):
        if self.inside(x, y):
            self.px[y][x] = v

    def get(self, x, y):
        return self.px[y][x]

    def rgb(self, v):
        if self.bits == 32:
            return v
        return (((v >> 11) & 31) << 3, ((v >> 5) & 63) << 2, (v & 31) << 3)

    def write(self, name):
        data = bytearray(b'P6\n%d %d\n255\n' % (self.w, self.h))
        for row in self.px:
            for v in row:
                data += bytes(self.rgb(v))
        with open(os.path.join(HERE, name), 'wb') as f:
            f.write(data)


def draw_palette(buf, rows, table, at, alpha=255, test=None, src=None, shadow=SHADOW):
    """The palette path: table holds the shaded entries (as RGB)."""
    cs = cells(rows)
    h, w = len(cs), len(cs[0])
    left, top, right, bottom = src if src else (0, 0, w, h)
    conv = (lambda c: c) if buf.bits == 32 else fmt565
    for y in range(top, bottom):
        for x in range(left, right):
            kind, idx, a = cs[y][x]
            dx, dy = at[0] + x - left, at[1] + y - top
            if not buf.inside(dx, dy) or kind == 0:
                continue
            s = conv(table[shadow if kind == 3 else idx])
            d = buf.get(dx, dy)
            if kind == 1:
                buf.put(dx, dy, s if alpha == 255 else blend(s, d, alpha, buf.bits))
                continue
            if alpha == 255 and test is not None:
                if a > test:
                    buf.put(dx, dy, s)
                continue
            weight = a if alpha == 255 else (a * alpha) >> 8
            buf.put(dx, dy, blend(s, d, weight, buf.bits))


def draw_shaded(buf, rows, table, at, corners, src, test):
    """The corner-shade path over a source rectangle, with the alpha test
    (every shaded golden draws with anti-aliasing off): each channel is
    multiplied by a factor interpolated down the left and right edges and
    across the row in 1/256 steps, and truncated."""
    cs = cells(rows)
    left, top, right, bottom = src
    gw, gh = right - left, bottom - top

    def tdiv(a, b):
        q = abs(a) // abs(b)
        return q if (a >= 0) == (b > 0) else -q

    for y in range(top, bottom):
        factor, step = [0, 0, 0], [0, 0, 0]
        for c in range(3):
            tl, tr, br, bl = (corners[k][c] for k in range(4))
            down = y - top
            l = tl + tdiv((bl - tl) * down, gh)
            r = tr + tdiv((br - tr) * down, gh)
            step[c] = tdiv(r * 256 - l * 256, gw)
            factor[c] = l * 256
        for x in range(left, right):
            kind, idx, a = cs[y][x]
            dx, dy = at[0] + x - left, at[1] + y - top
            draw = kind == 1 or (kind == 2 and a > test)
            if draw and buf.inside(dx, dy):
                s = table[idx]
                buf.put(dx, dy, tuple((s[c] * factor[c]) >> 16 for c in range(3)))
            for c in range(3):
                factor[c] += step[c]


LIGHTS = [(1.0, 0.9, 0.8), (0.5, 0.6, 0.7), (0.2, 0.3, 0.25), (0.6, 0.4, 0.5)]
TINT = (1.0, 0.0, 0.0)
TINT_AMOUNT = 0.25
TILE_AT = (4, 3)


def average(ls):
    out = []
    for c in range(3):
        s = f32(f32(f32(ls[0][c] + ls[1][c]) + ls[2][c]) + ls[3][c])
        out.append(f32(s * 0.25))
    return out


def mean(a, b):
    return [f32(f32(a[c] + b[c]) * 0.5) for c in range(3)]


def corner(light):
    return tuple(to_byte(v) for v in light)


def tile_table(multiply):
    return [palette_colour(p, multiply, TINT, TINT_AMOUNT) for p in PALETTE]


def golden_tiles():
    avg = average([[f32(v) for v in l] for l in LIGHTS])
    for bits, suffix in ((32, ''), (16, '_565')):
        # Smooth shade off: the average light through the palette.
        for aa, name in ((True, 'tile_flat_aa'), (False, 'tile_flat_noaa')):
            b = Buffer(bits)
            draw_palette(b, TILE, tile_table(avg), TILE_AT, test=None if aa else 128)
            b.write(name + suffix + '.ppm')
    lights = [[f32(v) for v in l] for l in LIGHTS]
    cs = [corner(l) for l in lights]
    w, h = 8, 6
    white = tile_table((1.0, 1.0, 1.0))
    b = Buffer(32)
    draw_shaded(b, TILE, white, TILE_AT, cs, (0, 0, w, h), 128)
    b.write('tile_smooth_corners.ppm')
    hw, hh = w // 2, h // 2
    lc = corner(average(lights))
    m30, m01 = corner(mean(lights[3], lights[0])), corner(mean(lights[0], lights[1]))
    m12, m23 = corner(mean(lights[1], lights[2])), corner(mean(lights[2], lights[3]))
    l0, l1, l2, l3 = cs
    b = Buffer(32)
    for src, shift, shade in (((0, 0, hw, hh), (0, 0), (m30, l0, lc, l3)),
                              ((hw, 0, w, hh), (hw, 0), (l0, m01, l1, lc)),
                              ((hw, hh, w, h), (hw, hh), (lc, l1, m12, l2)),
                              ((0, hh, hw, h), (0, hh), (l3, lc, l2, m23))):
        draw_shaded(b, TILE, white, (TILE_AT[0] + shift[0], TILE_AT[1] + shift[1]), shade, src, 128)
    b.write('tile_smooth_quadrants.ppm')


SPRITE_LIGHTS = [(0.8, 0.6, 1.0), (0.8, 0.6, 1.0), (0.4, 0.6, 1.0), (0.4, 0.6, 1.0)]
SPRITE_AT = (5, 4)
LAYER_OFFSETS = [(0, 0), (3, 4)]


def golden_sprites():
    light = average([[f32(v) for v in l] for l in SPRITE_LIGHTS])
    light = [min(v, 2.0) for v in light]
    table = [palette_colour(p, light) for p in SPRITE_PALETTE]
    for name, alpha, test in (('sprite_aa', 255, None), ('sprite_noaa', 255, 0), ('sprite_half', 128, None)):
        b = Buffer(32)
        for off in LAYER_OFFSETS:
            draw_palette(b, SPRITE, table, (SPRITE_AT[0] + off[0], SPRITE_AT[1] + off[1]), alpha, test,
                         shadow=SPRITE_SHADOW)
        b.write(name + '.ppm')


# The scene in the game window: 800 x 600 at 32 bits, the view centred, so
# that positions relative to the view move by (400, 300).
SCENE_W, SCENE_H = 800, 600
CENTRE = (400, 300)

# The scene's small font: per glyph (space, '!', '"', '#') five rows; 'm' is
# the marker column that closes each glyph (drawn transparent), '#' ink.
FONT_GLYPHS = [
    ["..m", "...", "...", "...", "..."],
    ["...m", ".#..", ".#..", "....", ".#.."],
    ["...m", "#.#.", "#.#.", "....", "...."],
    ["....m", ".#.#.", "####.", ".#.#.", "####."],
]


def draw_text(buf, text, at, colour):
    """Glyph i is character 32 + i; ink is the white palette entry under the
    multiply colour; each character advances by its glyph's width."""
    ink = palette_colour((255, 255, 255), colour)
    x = at[0]
    for ch in text:
        glyph = FONT_GLYPHS[ord(ch) - 32]
        for row, cells in enumerate(glyph):
            for col, cell in enumerate(cells):
                if cell == '#':
                    buf.put(x + col, at[1] + row, ink)
        x += len(glyph[0])


def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def draw_line(buf, a, b, colour):
    """Opaque lines. Horizontal and vertical runs include both end points
    (the choice this system makes for the runs); sloped lines step the
    minor coordinate in 16.16 fixed point by (minor span x 65536) / (major
    length + 1), truncated, each pixel at the value shifted down by 16."""
    if a[1] == b[1] or a[0] == b[0]:
        for y in range(min(a[1], b[1]), max(a[1], b[1]) + 1):
            for x in range(min(a[0], b[0]), max(a[0], b[0]) + 1):
                buf.put(x, y, colour)
        return
    dx, dy = b[0] - a[0], b[1] - a[1]
    major_x = abs(dx) >= abs(dy)
    ma0, ma1 = (a[0], b[0]) if major_x else (a[1], b[1])
    mi0, mi1 = (a[1], b[1]) if major_x else (a[0], b[0])
    if ma1 < ma0:
        ma0, ma1, mi0, mi1 = ma1, ma0, mi1, mi0
    step = tdiv((mi1 - mi0) * 65536, ma1 - ma0 + 1)
    minor = mi0 * 65536
    for major in range(ma0, ma1 + 1):
        m = minor >> 16
        buf.put(major if major_x else m, m if major_x else major, colour)
        minor += step


def project_quarter(x, y, z, unit=3, height_scale=7.5):
    """Across 2u(x - z); up u(x + z) + y x height scale in single precision,
    negated and truncated toward zero."""
    across = 2 * unit * (x - z)
    up = f32(f32(float(unit * x + unit * z)) + f32(f32(float(y)) * f32(height_scale)))
    down = -up
    return across, int(down)


def scale_colour(colour, factor):
    return tuple(to_byte(f32(f32(c) * f32(factor))) for c in colour)


class PolygonEdge:
    """One side of a polygon being filled: integer stepping of x down the
    rows, with an error term for the fractional part of the slope."""

    def __init__(self, pts, bottom, direction):
        self.pts, self.bottom, self.direction = pts, bottom, direction
        self.finished = False

    def setup(self, i):
        n = len(self.pts)
        if i == self.bottom:
            self.finished = True
            return
        while True:
            j = (i + self.direction) % n
            dy = self.pts[j][1] - self.pts[i][1]
            if dy != 0:
                break
            if j == self.bottom:
                self.finished = True
                return
            i = j
        dx = self.pts[j][0] - self.pts[i][0]
        self.remaining, self.next = dy, j
        if dx > 0:
            self.x_direction, self.whole, self.x = 1, dx // dy, self.pts[i][0] + 1
        else:
            self.x_direction, self.whole, self.x = -1, -(abs(dx) // dy), self.pts[i][0]
        self.error, self.error_up, self.error_down = 1 - dy, abs(dx) % dy, dy

    def step(self):
        self.remaining -= 1
        if self.remaining == 0:
            self.setup(self.next)
            return
        self.x += self.whole
        self.error += self.error_up
        if self.error > 0:
            self.x += self.x_direction
            self.error -= self.error_down


def draw_polygon(buf, pts, colour):
    """Fills rows from the top vertex down to (not including) the bottom
    one, each from the left edge's x to the right edge's x exclusive; the
    left edge walks the vertex list backward, the right edge forward."""
    ys = [p[1] for p in pts]
    top, bottom = ys.index(min(ys)), ys.index(max(ys))
    if not ys[top] < ys[bottom]:
        return
    left, right = PolygonEdge(pts, bottom, -1), PolygonEdge(pts, bottom, 1)
    left.setup(top)
    right.setup(top)
    if left.finished or right.finished:
        return
    y = ys[top]
    while y < buf.h:
        if y >= 0:
            for x in range(max(left.x, 0), min(right.x, buf.w)):
                buf.put(x, y, colour)
        left.step()
        if left.finished:
            break
        right.step()
        if right.finished:
            break
        y += 1


def draw_box(buf, lo, hi, colour, at, filled=False):
    """The box's eight corners by which bound they take in x, y, z; three
    hidden edges from P5 (wire) or the three visible faces (filled), then
    the nine outer edges."""
    def corner(mx, my, mz):
        sx, sy = project_quarter(hi[0] if mx else lo[0], hi[1] if my else lo[1], hi[2] if mz else lo[2])
        return (sx + at[0], sy + at[1])
    p1, p2, p3, p4 = corner(1, 1, 1), corner(0, 1, 1), corner(1, 1, 0), corner(0, 1, 0)
    p5, p6, p7, p8 = corner(1, 0, 1), corner(0, 0, 1), corner(1, 0, 0), corner(0, 0, 0)
    edge = scale_colour(colour, 1.0)
    if filled:
        draw_polygon(buf, [p1, p3, p4, p2], scale_colour(colour, 0.9))
        draw_polygon(buf, [p2, p4, p8, p6], scale_colour(colour, 0.5))
        draw_polygon(buf, [p4, p3, p7, p8], scale_colour(colour, 0.7))
    else:
        # Lines are opaque: the hidden colour's alpha of 128 is not used.
        hidden = scale_colour(colour, 0.45)
        for a, b in ((p5, p1), (p5, p6), (p5, p7)):
            draw_line(buf, a, b, hidden)
    for a, b in ((p1, p2), (p1, p3), (p4, p2), (p4, p3), (p8, p4), (p8, p6), (p8, p7), (p6, p2), (p7, p3)):
        draw_line(buf, a, b, edge)


# The box of the software renderer's test: quarter coordinates 0..4 across,
# 0..2 high and 0..2 deep, the view's top left at (-20, -40).
BOX_W, BOX_H = 52, 44
BOX_LO, BOX_HI = (0, 0, 0), (4, 2, 2)
BOX_AT = (20, 40)
BOX_COLOUR = (1.0, 0.5, 0.0)


def golden_boxes():
    for filled, name in ((False, 'box_wire'), (True, 'box_filled')):
        b = Buffer(32, BOX_W, BOX_H)
        draw_box(b, BOX_LO, BOX_HI, BOX_COLOUR, BOX_AT, filled)
        b.write(name + '.ppm')


def write_png(buf, name):
    raw = bytearray()
    for row in buf.px:
        raw.append(0)
        for v in row:
            raw += bytes(buf.rgb(v))

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

    png = b'\x89PNG\r\n\x1a\n'
    png += chunk(b'IHDR', struct.pack('>IIBBBBB', buf.w, buf.h, 8, 2, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(bytes(raw), 9))
    png += chunk(b'IEND', b'')
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(png)


def golden_scene():
    """Tiles without anti-aliasing (edge pixels tested against 128), flat,
    evenly lit and tinted, corner-shaded and in quarters; the sprite solid
    and at opacity 0.5; a wire box; a line of text."""
    b = Buffer(32, SCENE_W, SCENE_H)
    cx, cy = CENTRE
    lights = [[f32(v) for v in l] for l in LIGHTS]
    even = [f32(v) for v in (0.5, 0.6, 0.7)]
    draw_palette(b, TILE, [palette_colour(p) for p in PALETTE], (cx - 300, cy - 200), test=128)
    draw_palette(b, TILE, tile_table(even), (cx - 280, cy - 200), test=128)
    tinted_white = tile_table((1.0, 1.0, 1.0))
    cs = [corner(l) for l in lights]
    draw_shaded(b, TILE, tinted_white, (cx - 260, cy - 200), cs, (0, 0, 8, 6), 128)
    w, h = 8, 6
    hw, hh = w // 2, h // 2
    lc = corner(average(lights))
    m30, m01 = corner(mean(lights[3], lights[0])), corner(mean(lights[0], lights[1]))
    m12, m23 = corner(mean(lights[1], lights[2])), corner(mean(lights[2], lights[3]))
    l0, l1, l2, l3 = cs
    at = (cx - 240, cy - 200)
    for src, shift, shade in (((0, 0, hw, hh), (0, 0), (m30, l0, lc, l3)),
                              ((hw, 0, w, hh), (hw, 0), (l0, m01, l1, lc)),
                              ((hw, hh, w, h), (hw, hh), (lc, l1, m12, l2)),
                              ((0, hh, hw, h), (0, hh), (l3, lc, l2, m23))):
        draw_shaded(b, TILE, tinted_white, (at[0] + shift[0], at[1] + shift[1]), shade, src, 128)

    light = average([[f32(v) for v in l] for l in SPRITE_LIGHTS])
    light = [min(v, 2.0) for v in light]
    table = [palette_colour(p, light) for p in SPRITE_PALETTE]
    for x, alpha in ((cx - 200, 255), (cx - 180, 128)):
        for off in LAYER_OFFSETS:
            draw_palette(b, SPRITE, table, (x + off[0], cy - 190 + off[1]), alpha, shadow=SPRITE_SHADOW)

    draw_box(b, (2, 0, -6), (6, 4, -2), (0.2, 0.9, 0.6), CENTRE)
    draw_text(b, '#!"# !"', (20, 20), (1.0, 0.6, 0.2))
    write_png(b, 'scene_window.png')


if __name__ == '__main__':
    golden_tiles()
    golden_sprites()
    golden_scene()
    golden_boxes()
