# The palette the quantiser must give, from its definition: histogram over
# (r/4, g/4, b/8) cells, exact colours while at most n, else median cut.
def quantize(pixels, count):
    n = min(count, 256)
    hist = {}
    exact = []
    too_many = False
    for (r, g, b) in pixels:
        cell = (r // 4, g // 4, b // 8)
        hist[cell] = hist.get(cell, 0) + 1
        if not too_many and (r, g, b) not in exact:
            if len(exact) < n:
                exact.append((r, g, b))
            else:
                too_many = True
    entries = [(c[0], c[1], c[2], 255) for c in exact] + [(0, 0, 0, 0)] * (n - len(exact))
    if not too_many:
        return entries, None

    def occupied(box, axis, plane):
        rng = [list(range(box[0], box[1] + 1)), list(range(box[2], box[3] + 1)), list(range(box[4], box[5] + 1))]
        rng[axis] = [plane]
        return any(hist.get((r, g, b), 0) for r in rng[0] for g in rng[1] for b in rng[2])

    def update(box):
        for axis in range(3):
            lo, hi = box[2 * axis], box[2 * axis + 1]
            if hi > lo:
                for p in range(lo, hi + 1):
                    if occupied(box, axis, p):
                        box[2 * axis] = p; break
                for p in range(hi, box[2 * axis] - 1, -1):
                    if occupied(box, axis, p):
                        box[2 * axis + 1] = p; break
        dr = (box[1] - box[0]) * 120; dg = (box[3] - box[2]) * 236; db = (box[5] - box[4]) * 88
        box[6] = dr * dr + dg * dg + db * db
        box[7] = sum(1 for (r, g, b), c in hist.items() if c and box[0] <= r <= box[1] and box[2] <= g <= box[3] and box[4] <= b <= box[5])

    boxes = [[0, 63, 0, 63, 0, 31, 0, 0]]
    update(boxes[0])
    while len(boxes) < n:
        chosen = -1
        if n < 2 * len(boxes):
            best = 0
            for i, bx in enumerate(boxes):
                if bx[6] > best: best, chosen = bx[6], i
        else:
            best = 0
            for i, bx in enumerate(boxes):
                if bx[7] > best and bx[6] > 0: best, chosen = bx[7], i
        if chosen < 0: break
        bx = boxes[chosen]; nb = list(bx)
        dr = (bx[1] - bx[0]) * 120; dg = (bx[3] - bx[2]) * 236; db = (bx[5] - bx[4]) * 88
        axis = 1 if (dg >= dr and dg >= db) else (0 if (dr > dg and dr >= db) else 2)
        m = (bx[2 * axis] + bx[2 * axis + 1]) // 2
        bx[2 * axis + 1] = m; nb[2 * axis] = m + 1
        update(bx); update(nb); boxes.append(nb)
    for i, bx in enumerate(boxes):
        tot = sr = sg = sb = 0
        for (r, g, b), c in hist.items():
            if bx[0] <= r <= bx[1] and bx[2] <= g <= bx[3] and bx[4] <= b <= bx[5]:
                tot += c; sr += (r * 4 + 2) * c; sg += (g * 4 + 2) * c; sb += (b * 8 + 4) * c
        entries[i] = (0, 0, 0, 255) if tot == 0 else ((sr + tot // 2) // tot, (sg + tot // 2) // tot, (sb + tot // 2) // tot, 255)
    return entries, boxes

# Ten colours in ten different cells, with repeats; the pixel list runs
# row by row through a 5 x 4 image: pixel i has colour ten[i % 10], and
# some colours appear with counts 1, 2, 3 to weigh the averages.
ten = [(0, 0, 0), (255, 255, 255), (200, 10, 10), (10, 200, 10), (10, 10, 200),
       (128, 64, 32), (32, 128, 64), (64, 32, 128), (250, 250, 0), (0, 250, 250)]
pixels = [ten[i % 10] for i in range(20)] + [ten[2], ten[5], ten[5]]
e, b = quantize(pixels, 8)
print("to 8:", e)
print("boxes:", [x[:6] for x in b])
e, b = quantize(pixels, 256)
print("to 256 head:", e[:11])
