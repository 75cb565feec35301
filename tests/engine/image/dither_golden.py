# Floyd-Steinberg as the dithered copy is defined, over a palette matched
# through the inverse-table rule (exact colour, else nearest to the centre
# of the colour's cell, weights 30/59/11, lowest index on ties).
import sys

def limit(e):
    m = abs(e)
    l = m if m < 16 else (16 + (m - 16) // 2 if m < 48 else 32)
    return -l if e < 0 else l

def find(palette, c):
    for i, p in enumerate(palette):
        if p == c:
            return i
    r, g, b = c
    cr, cg, cb = (r // 4) * 4 + 2, (g // 4) * 4 + 2, (b // 8) * 8 + 4
    best, bi = None, 0
    for i, (pr, pg, pb) in enumerate(palette):
        d = 900 * (cr - pr) ** 2 + 3481 * (cg - pg) ** 2 + 121 * (cb - pb) ** 2
        if best is None or d < best:
            best, bi = d, i
    return bi

def dither(src, w, h, store):
    errors = [[0, 0, 0] for _ in range(w + 2)]
    out = [[None] * w for _ in range(h)]
    for row in range(h):
        d = 1 if row % 2 == 0 else -1
        carried = [0, 0, 0]; bp = [0, 0, 0]; bn = [0, 0, 0]
        cols = range(w) if d == 1 else range(w - 1, -1, -1)
        for k in cols:
            s = src[row][k]
            want = [max(0, min(255, limit((carried[c] + errors[k + 1][c] + 8) >> 4) + s[c])) for c in range(3)]
            value, back = store(tuple(want))
            out[row][k] = value
            err = [want[c] - back[c] for c in range(3)]
            for c in range(3):
                errors[k + 1 - d][c] = bp[c] + 3 * err[c]
                bp[c] = bn[c] + 5 * err[c]
                bn[c] = err[c]
                carried[c] = 7 * err[c]
        errors[k + 1] = list(bp)
    return out

src = [
    [(10, 20, 30), (200, 40, 90), (128, 128, 128), (250, 250, 5)],
    [(60, 180, 70), (127, 127, 127), (0, 90, 255), (90, 90, 90)],
    [(255, 0, 0), (30, 30, 200), (170, 170, 20), (64, 64, 64)],
    [(220, 120, 40), (5, 5, 5), (140, 60, 200), (190, 190, 190)],
]
palette = [(0, 0, 0), (255, 255, 255), (255, 0, 0), (0, 0, 255), (0, 200, 0), (128, 128, 128)]
pal = dither(src, 4, 4, lambda c: (find(palette, c), palette[find(palette, c)]))
print("palette indexes:")
for r in pal: print(r)

def to565(c):
    r, g, b = c
    v = (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)
    return v, ((v >> 11 & 31) << 3, (v >> 5 & 63) << 2, (v & 31) << 3)
p16 = dither(src, 4, 4, to565)
print("565 values:")
for r in p16: print(['0x%04X' % v for v in r])
print("undithered:")
for r in src: print([find(palette, c) for c in r], ['0x%04X' % to565(c)[0] for c in r])
