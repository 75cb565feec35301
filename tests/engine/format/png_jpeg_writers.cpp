/*
 * Encodes pictures by driving libpng and libjpeg directly and returns the file as a byte vector.
 * libpng hands its output over in pieces through appendPng, while libjpeg fills a buffer of its
 * own that is copied and freed at the end. Both need their calls in order: settings, header, rows,
 * finish, destroy. The libraries' default error handling is in place, which ends the process, so
 * callers must pass settings and rows that fit together.
 */
#include "tests/engine/format/png_jpeg_writers.h"

#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <png.h>

#include <cstdlib>

namespace {

void appendPng(png_structp png, png_bytep data, std::size_t length) {
  // The pointer is the &out given to png_set_write_fn, so out must outlive the writing.
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
// Nothing is buffered here, but with a null flush function libpng would use its own, which treats
// the pointer as a FILE.
void flushPng(png_structp) {}

void appendJpeg(Bytes& out, const unsigned char* data, unsigned long size) {
  out.insert(out.end(), data, data + size);
}

}  // namespace

Bytes makePng(const PngLayout& layout) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, appendPng, flushPng);
  png_set_IHDR(png, info, layout.width, layout.height, layout.depth, layout.colourType,
               layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> entries;
  for (Color32 c : layout.palette) entries.push_back(png_color{c.r, c.g, c.b});
  if (layout.colourType == PNG_COLOR_TYPE_PALETTE)
    png_set_PLTE(png, info, entries.data(), static_cast<int>(entries.size()));
  png_write_info(png, info);
  std::vector<png_bytep> rows;
  // libpng takes pointers to writable rows, and the layout is const. It reads layout.height of
  // them.
  std::vector<Bytes> copies = layout.rows;
  for (Bytes& row : copies) rows.push_back(row.data());
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

Bytes makeJpeg(std::uint32_t width, std::uint32_t height, std::int32_t components,
               const std::vector<Bytes>& rows, std::int32_t quality, bool exif, bool progressive,
               bool arithmetic) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = components;
  info.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  // Must follow jpeg_set_defaults, which turns the JFIF header on.
  if (exif) info.write_JFIF_header = FALSE;
  jpeg_set_quality(&info, quality, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  info.arith_code = arithmetic ? TRUE : FALSE;
  jpeg_start_compress(&info, TRUE);
  if (exif) {
    static const JOCTET exifData[] = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0};
    // Markers go between jpeg_start_compress and the first scanline.
    jpeg_write_marker(&info, JPEG_APP0 + 1, exifData, sizeof exifData);
  }
  for (const Bytes& row : rows) {
    Bytes copy = row;
    JSAMPROW pointer = copy.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes out;
  appendJpeg(out, buffer, size);
  // jpeg_mem_dest allocated it with malloc and leaves freeing to the caller.
  std::free(buffer);
  return out;
}
