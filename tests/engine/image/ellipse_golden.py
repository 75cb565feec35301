# Round rectangles and ellipses as defined: midpoint quarter ellipses with
# integer arithmetic (divisions truncating toward zero), runs including both
# end points.
def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q

def round_rect(left, top, right, bottom, radx, rady, filled, corners_only=False, W_=None):
    px_set = {}
    def plot(x, y):
        px_set[(x, y)] = px_set.get((x, y), 0) + 1
    def run(x0, y0, x1, y1):
        for y in range(min(y0, y1), max(y0, y1) + 1):
            for x in range(min(x0, x1), max(x0, x1) + 1):
                plot(x, y)
    w, h = right - left, bottom - top
    rx = max(0, min(radx, w // 2)); ry = max(0, min(rady, h // 2))
    rx2, ry2 = rx * rx, ry * ry
    def corners(ox, oy):
        p1 = (left + ox - 1, top + oy - 1); p2 = (right - ox, top + oy - 1)
        p3 = (left + ox - 1, bottom - oy); p4 = (right - ox, bottom - oy)
        if filled:
            run(*p1, *p2); run(*p3, *p4)
        else:
            for p in (p1, p2, p3, p4): plot(*p)
    x, y = 0, ry
    px, py = 0, 2 * rx2 * ry
    d1 = tdiv(rx2, 4) - rx2 * ry + ry2
    if py > 0:
        while True:
            ox, oy = rx + 1 - x, ry + 1 - y
            if not filled and x != 0: corners(ox, oy)
            if d1 > 0:
                if filled: corners(ox, oy)
                y -= 1; py -= 2 * rx2; d1 -= py
            px += 2 * ry2; x += 1; d1 += px + ry2
            if not px < py: break
    d2 = d1 + tdiv(tdiv(3 * (rx2 - ry2), 2) - py - px, 2)
    while y >= 0:
        if y != 0: corners(rx + 1 - x, ry + 1 - y)
        if d2 < 0:
            x += 1; px += 2 * ry2; d2 += px
        y -= 1; py -= 2 * rx2; d2 += rx2 - py
    if w % 2 == 1 and rx == w // 2:
        plot(left + rx, top); plot(left + rx, bottom - 1)
    if h % 2 == 1 and ry == h // 2:
        plot(left, top + ry); plot(right - 1, top + ry)
    if filled:
        for yy in range(top + ry, bottom - ry):
            for xx in range(left, right): plot(xx, yy)
    elif not corners_only:
        if left + rx < right - rx - 1:
            run(left + rx, top, right - rx - 1, top); run(left + rx, bottom - 1, right - rx - 1, bottom - 1)
        if top + ry < bottom - ry - 1:
            run(left, top + ry, left, bottom - ry - 1); run(right - 1, top + ry, right - 1, bottom - ry - 1)
    return px_set

def show(s, w, h):
    return ['"' + ''.join('#' if (x, y) in s else '.' for x in range(w)) + '"' for y in range(h)]

for args, w, h in [((0, 0, 7, 5, 3, 2, False), 7, 5), ((0, 0, 7, 5, 3, 2, True), 7, 5),
                   ((0, 0, 10, 8, 5, 4, False), 10, 8), ((0, 0, 10, 8, 5, 4, True), 10, 8),
                   ((0, 0, 9, 7, 3, 2, False), 9, 7), ((0, 0, 9, 7, 3, 2, False, True), 9, 7),
                   ((0, 0, 1, 1, 0, 0, False), 1, 1)]:
    print(args); print('\n'.join(show(round_rect(*args), w, h)))
