#!/usr/bin/env python3
"""Golden values for the colour and palette tests, computed from the formulas
with single-precision rounding after every operation (each operation of two
floats is exact in double, so rounding the double result once is the float
result)."""
import math
import struct


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


SCALE = f32(0.003921569)


def to_byte(c):
    v = f32(c * 255.0)
    if not v > 0:
        return 0
    if v >= 255:
        return 255
    return int(v)  # truncation toward zero


def from_byte(b):
    return f32(b * SCALE)


def shade(rgb, colorize=(1, 1, 1), camount=0.0, desat=0.0, fade=(1, 1, 1), famount=0.0, mult=(1, 1, 1)):
    c = [from_byte(v) for v in rgb]
    if camount > 0:
        lum = f32(f32(f32(f32(0.212671) * c[0]) + f32(f32(0.71516) * c[1])) + f32(f32(0.072169) * c[2]))
        for i in range(3):
            d = f32(c[i] + f32(f32(lum - c[i]) * f32(desat)))
            t = f32(d * f32(colorize[i]))
            c[i] = f32(c[i] + f32(f32(t - c[i]) * f32(camount)))
    if famount > 0:
        for i in range(3):
            c[i] = f32(c[i] + f32(f32(f32(fade[i]) - c[i]) * f32(famount)))
    return [f32(c[i] * f32(mult[i])) for i in range(3)]


def word32(rgb_bytes):
    r, g, b = rgb_bytes
    return 0xFF000000 | r << 16 | g << 8 | b


def pack565(rgb_bytes):
    r, g, b = rgb_bytes
    return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)


cases = {
    'multiply': dict(rgb=(200, 100, 50), mult=(0.5, 1.0, 2.0)),
    'fade': dict(rgb=(0, 128, 255), fade=(1.0, 0.0, 0.0), famount=0.25),
    'colorize': dict(rgb=(10, 200, 90), colorize=(0.8, 0.6, 0.4), camount=0.5, desat=0.75),
    'all': dict(rgb=(255, 17, 3), colorize=(1.2, 0.3, 0.9), camount=0.3, desat=0.2, fade=(0.1, 0.9, 0.5),
                famount=0.6, mult=(1.5, 0.25, 1.0)),
}
for name, kw in cases.items():
    rgb = kw.pop('rgb')
    shaded = shade(rgb, **kw)
    bytes_ = [to_byte(v) for v in shaded]
    print(f'{name}: shaded {shaded} bytes {bytes_} word32 0x{word32(bytes_):08X} 565 0x{pack565(bytes_):04X}')

print('to_byte', {x: to_byte(f32(x)) for x in [0.0, 1.0, 0.999, -0.5, 1.5, 0.5, 0.2, 0.0039]})
print('from_byte', {b: repr(from_byte(b)) for b in [0, 1, 128, 254, 255]})
print('Color(255)', f32(255 * SCALE), 'Color(510)', f32(510 * SCALE), 'Color(128)', repr(f32(128 * SCALE)))
