#!/usr/bin/env python3
"""Writes the picture fixtures of the outside-tool format test.

Run on purpose only, when a fixture is added:
    python3 tests/data/format/make_format_fixtures.py
Needs Pillow (Debian python3-pil) and ImageMagick's convert. The pictures are
written by those two programs (a few bytes patched or laid out here where
neither writes the variant: a top-down BMP, an RLE8 run with a delta jump),
and each NAME.rgba holds what ImageMagick reads from NAME: width x height
pixels of red, green, blue and alpha bytes, top row first. Where Pillow reads
the variant correctly, its pixels must agree, so that two readers stand
behind every expected value. Files of variants the readers refuse have no
.rgba file.
"""
import os
import random
import struct
import subprocess
import sys

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = 7, 5


def path(name):
    return os.path.join(HERE, name)


def magick(*args):
    subprocess.run(['convert'] + [str(a) for a in args], check=True)


def imagemagick_rgba(name):
    out = subprocess.run(['convert', path(name), '-auto-orient', '-depth', '8', 'rgba:-'],
                         check=True, capture_output=True).stdout
    return out


def pillow_rgba(name):
    return Image.open(path(name)).convert('RGBA').tobytes()


def colours():
    random.seed(46)
    im = Image.new('RGBA', (W, H))
    im.putdata([(random.randrange(256), random.randrange(256), random.randrange(256), random.randrange(256))
                for _ in range(W * H)])
    return im


def runs():
    # Runs across each row, so that run-length writers have something to do.
    im = Image.new('RGBA', (W, H))
    im.putdata([((x // 3) * 80, (y // 2) * 90, 50 + y, 200 if x < 4 else 10) for y in range(H) for x in range(W)])
    return im


def top_down(source, name):
    """A bottom-up BMP written by Pillow, stored top row first."""
    b = bytearray(open(source, 'rb').read())
    os.remove(source)
    offset = struct.unpack_from('<I', b, 10)[0]
    width, height = struct.unpack_from('<ii', b, 18)
    bits = struct.unpack_from('<H', b, 28)[0]
    row = ((width * bits // 8) + 3) & ~3
    rows = [bytes(b[offset + i * row:offset + (i + 1) * row]) for i in range(height)]
    b[offset:offset + row * height] = b''.join(reversed(rows))
    struct.pack_into('<i', b, 22, -height)
    open(path(name), 'wb').write(b)


def rle8_with_delta(name):
    """A 5 x 4 RLE8 file: a run and an odd absolute run, a delta jump over
    part of a row and the row above, an end of line and an end of bitmap."""
    palette = b''.join(bytes((b, g, r, 0)) for r, g, b in ((0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255)))
    data = bytes([2, 1, 0, 3, 2, 3, 2, 0, 0, 0,
                  1, 2, 0, 2, 1, 1, 2, 3, 0, 0,
                  0, 4, 1, 2, 3, 1, 1, 2, 0, 1])
    offset = 54 + len(palette)
    header = b'BM' + struct.pack('<IHHI', offset + len(data), 0, 0, offset)
    header += struct.pack('<IiiHHIIiiII', 40, 5, 4, 1, 8, 1, len(data), 2835, 2835, 4, 4)
    open(path(name), 'wb').write(header + palette + data)


def main():
    pic, flat = colours(), runs()
    pic.convert('RGB').save(path('_pic.png'))
    grey = pic.convert('L')
    grey.save(path('_grey.png'))
    pal = pic.convert('RGB').quantize(40)

    read = []        # (name, whether Pillow reads it correctly)
    refused = []

    # BMP
    pal.save(path('_a.bmp'))
    top_down(path('_a.bmp'), 'bmp_top_down_8.bmp')
    pic.convert('RGB').save(path('_b.bmp'))
    top_down(path('_b.bmp'), 'bmp_top_down_24.bmp')
    read += [('bmp_top_down_8.bmp', True), ('bmp_top_down_24.bmp', True)]
    magick(path('_pic.png'), '-type', 'Palette', 'BMP2:' + path('bmp_os2_8.bmp'))
    magick(path('_pic.png'), '-type', 'TrueColor', 'BMP2:' + path('bmp_os2_24.bmp'))
    magick(path('_pic.png'), '-type', 'Palette', '-compress', 'None', path('bmp_v5_8.bmp'))
    magick(path('_pic.png'), '-type', 'Palette', '-compress', 'RLE', path('bmp_v5_rle8.bmp'))
    read += [('bmp_os2_8.bmp', True), ('bmp_os2_24.bmp', True), ('bmp_v5_8.bmp', True), ('bmp_v5_rle8.bmp', True)]
    rle8_with_delta('bmp_rle8_delta.bmp')
    read.append(('bmp_rle8_delta.bmp', False))  # Pillow 9.4 misreads the delta
    pic.convert('RGB').quantize(16).save(path('_c.png'))
    magick(path('_c.png'), '-type', 'Palette', 'BMP3:' + path('bmp_4_bit.bmp'))
    magick(path('_grey.png'), '-type', 'Bilevel', 'BMP3:' + path('bmp_1_bit.bmp'))
    magick(path('_pic.png'), '-type', 'TrueColor', '-define', 'bmp:subtype=RGB565', path('bmp_16_bit.bmp'))
    pic.save(path('bmp_32_bit.bmp'))
    refused += ['bmp_4_bit.bmp', 'bmp_1_bit.bmp', 'bmp_16_bit.bmp', 'bmp_32_bit.bmp']

    # PCX: Pillow pads odd rows to an even byte count, ImageMagick does not.
    pal.save(path('pcx_odd_width_padded.pcx'))
    magick(path('_pic.png'), '-type', 'Palette', path('pcx_odd_width.pcx'))
    read += [('pcx_odd_width_padded.pcx', True), ('pcx_odd_width.pcx', True)]
    grey.convert('1').save(path('pcx_1_bit.pcx'))
    refused.append('pcx_1_bit.pcx')

    # TGA
    flat.save(path('tga_rle32_top.tga'), rle=True, orientation=1)
    flat.convert('RGB').save(path('tga_rle24_bottom.tga'), rle=True)
    pic.save(path('tga_raw32_bottom.tga'))
    read += [('tga_rle32_top.tga', True), ('tga_rle24_bottom.tga', True), ('tga_raw32_bottom.tga', True)]
    pal.save(path('tga_colour_mapped.tga'))
    grey.save(path('tga_grey.tga'))
    refused += ['tga_colour_mapped.tga', 'tga_grey.tga']

    # PNG
    pic.save(path('_rgba.png'))
    magick(path('_rgba.png'), '-interlace', 'PNG', 'PNG32:' + path('png_interlaced_rgba.png'))
    magick(path('_grey.png'), '-interlace', 'PNG', '-define', 'png:color-type=0', path('png_interlaced_grey.png'))
    # Made from 8-bit samples, so that each 16-bit sample's high byte is the 8-bit value.
    magick(path('_grey.png'), '-depth', '16', '-define', 'png:color-type=0', '-define', 'png:bit-depth=16',
           path('png_grey_16.png'))
    magick(path('_grey.png'), '-posterize', '4', '-define', 'png:color-type=0', '-define', 'png:bit-depth=2',
           path('png_grey_2.png'))
    pic.convert('RGB').quantize(2).save(path('png_palette_1.png'), bits=1)
    pic.convert('RGB').quantize(16).save(path('png_palette_4.png'), bits=4)
    read += [('png_interlaced_rgba.png', True), ('png_interlaced_grey.png', True), ('png_grey_16.png', False),
             ('png_grey_2.png', True), ('png_palette_1.png', True), ('png_palette_4.png', True)]

    # JPEG (compared within a small tolerance)
    smooth = Image.new('RGB', (W, H))
    smooth.putdata([(x * 30, y * 50, 200 - x * 20) for y in range(H) for x in range(W)])
    smooth.save(path('jpeg_progressive.jpg'), quality=95, progressive=True, subsampling=0)
    smooth.save(path('jpeg_422.jpg'), quality=95, subsampling=1)
    read += [('jpeg_progressive.jpg', True), ('jpeg_422.jpg', True)]
    grey.save(path('jpeg_grey.jpg'), quality=95)
    refused.append('jpeg_grey.jpg')

    for name in os.listdir(HERE):
        if name.startswith('_'):
            os.remove(path(name))
    for name, pillow_reads in read:
        expected = imagemagick_rgba(name)
        if pillow_reads and pillow_rgba(name) != expected:
            sys.exit('ImageMagick and Pillow read %s differently' % name)
        open(path(os.path.splitext(name)[0] + '.rgba'), 'wb').write(expected)
    print('%d read, %d refused' % (len(read), len(refused)))


if __name__ == '__main__':
    main()
