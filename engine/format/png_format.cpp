#include "engine/format/png_format.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/format/format_checks.h"
#include "engine/image/image24.h"
#include "engine/image/image32.h"
#include "engine/image/image8_gray.h"
#include "engine/image/image8_pal.h"
#include "engine/image/palette.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_stream.h"

namespace {

constexpr const char* pngSource = "format-png";
// Deflate codes at best 258 bytes in two bits.
constexpr std::uint64_t maxInflateRatio = 1032;
// The chunks libpng reads whole into one buffer, cleared first, sized by
// the chunk's length field alone (up to 2 GB, however few bytes follow).
// Nothing the game draws uses them: they are skipped unread.
constexpr png_byte skippedChunks[] = {'t',  'E', 'X',  't', '\0', 'z',  'T', 'X',  't', '\0', 'i', 'T',
                                      'X',  't', '\0', 's', 'P',  'L',  'T', '\0', 'p', 'C',  'A', 'L',
                                      '\0', 's', 'C',  'A', 'L',  '\0', 'e', 'X',  'I', 'f',  '\0'};

// Everything one decode owns. libpng reports errors by jumping back to the
// recovery point in decodePng(), so whatever decodePng() allocates lives here and
// is freed by the caller, never by a destructor on the way out.
struct PngJob {
  BIStream* stream = nullptr;
  bool split = false;
  png_structp png = nullptr;
  png_infop info = nullptr;
  Image* colour = nullptr;
  Image* alpha = nullptr;
  png_bytep temporary = nullptr;  // malloc: the rows of a picture that is split
  png_bytepp rows = nullptr;      // malloc: one pointer per row
  char message[160] = {};
};

void onError(png_structp png, png_const_charp message) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  std::snprintf(job->message, sizeof job->message, "%s",
                message != nullptr && message[0] != '\0' ? message : "the data ends early");
  png_longjmp(png, 1);
}

// libpng's warnings (unknown chunks, colour profiles) do not stop the decode.
void onWarning(png_structp, png_const_charp) {}

void readData(png_structp png, png_bytep data, std::size_t length) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (length > 0x7FFFFFFF) png_error(png, "");
  job->stream->read(data, static_cast<std::int32_t>(length));
  if (job->stream->failed()) png_error(png, "");
}

bool fail(PngJob* job, const char* message) {
  std::snprintf(job->message, sizeof job->message, "%s", message);
  return false;
}

// Makes the images for the colour type after the transforms; rows point
// into the images, or into the temporary rows when the picture is split.
bool makeImages(PngJob* job, std::int32_t colourType, std::uint32_t width, std::uint32_t height) {
  const Point size(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
  std::size_t rowBytes = 0;
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
      job->colour = Image8Gray::create(size);
      rowBytes = width;
      break;
    case PNG_COLOR_TYPE_RGB:
      job->colour = Image24::create(size);
      rowBytes = 3 * std::size_t{width};
      break;
    case PNG_COLOR_TYPE_PALETTE: {
      png_colorp entries = nullptr;
      int count = 0;
      if (png_get_PLTE(job->png, job->info, &entries, &count) == 0) count = 0;
      auto* palette = new Palette;
      palette->resize(256);
      for (int i = 0; i < 256; ++i) {
        palette->setEntry(static_cast<std::uint32_t>(i), i < count ? Color32::rgb(entries[i].red, entries[i].green,
                                                                                  entries[i].blue)
                                                                   : Color32{0, 0, 0, 0});
      }
      job->colour = Image8Pal::create(size, palette);
      palette->release();
      rowBytes = width;
      break;
    }
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      if (job->split) {
        job->colour = Image8Gray::create(size);
        job->alpha = Image8Gray::create(size);
        rowBytes = 2 * std::size_t{width};
      } else {
        job->colour = Image32::create(size);
        rowBytes = 4 * std::size_t{width};
      }
      break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      if (job->split) {
        job->colour = Image24::create(size);
        job->alpha = Image8Gray::create(size);
      } else {
        job->colour = Image32::create(size);
      }
      rowBytes = 4 * std::size_t{width};
      break;
    default:
      return fail(job, "unknown colour type");
  }
  if (job->colour == nullptr || (job->split && job->alpha == nullptr && colourType >= PNG_COLOR_TYPE_GRAY_ALPHA)) {
    return fail(job, "cannot allocate the image");
  }
  if (png_get_rowbytes(job->png, job->info) != rowBytes) return fail(job, "unexpected row layout");

  job->rows = static_cast<png_bytepp>(std::malloc(sizeof(png_bytep) * height));
  if (job->rows == nullptr) return fail(job, "cannot allocate the rows");
  if (job->alpha != nullptr) {
    job->temporary = static_cast<png_bytep>(std::malloc(rowBytes * height));
    if (job->temporary == nullptr) return fail(job, "cannot allocate the rows");
    for (std::uint32_t y = 0; y < height; ++y) job->rows[y] = job->temporary + rowBytes * y;
  } else {
    Image* image = job->colour;
    for (std::uint32_t y = 0; y < height; ++y) job->rows[y] = image->pixels() + std::int64_t{image->pitch()} * y;
  }
  return true;
}

// Splits the temporary rows: all bytes but the last of each pixel to the
// colour image, the last to the alpha image.
void splitRows(PngJob* job, std::uint32_t width, std::uint32_t height) {
  Image* colour = job->colour;
  Image* alpha = job->alpha;
  const std::int32_t colourBytes = colour->pixelFormat().bytesPerPixel();
  const std::int32_t step = colourBytes + 1;
  for (std::uint32_t y = 0; y < height; ++y) {
    const png_bytep from = job->rows[y];
    std::uint8_t* c = colour->pixels() + std::int64_t{colour->pitch()} * y;
    std::uint8_t* a = alpha->pixels() + std::int64_t{alpha->pitch()} * y;
    for (std::uint32_t x = 0; x < width; ++x) {
      const png_bytep p = from + std::size_t{x} * step;
      for (std::int32_t i = 0; i < colourBytes; ++i) c[std::size_t{x} * colourBytes + i] = p[i];
      a[x] = p[colourBytes];
    }
  }
}

// The whole decode. Nothing in this frame needs destroying, so libpng's
// jump back to the recovery point leaves nothing behind but what the job
// holds.
bool decodePng(PngJob* job) {
  job->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job, onError, onWarning);
  if (job->png == nullptr) return fail(job, "cannot create the read structure");
  job->info = png_create_info_struct(job->png);
  if (job->info == nullptr) return fail(job, "cannot create the info structure");
  if (setjmp(png_jmpbuf(job->png))) return false;

  png_set_sig_bytes(job->png, 0);
  png_set_keep_unknown_chunks(job->png, PNG_HANDLE_CHUNK_NEVER, skippedChunks, sizeof skippedChunks / 5);
  png_set_read_fn(job->png, job, readData);
  png_read_info(job->png, job->info);
  const std::uint32_t width = png_get_image_width(job->png, job->info);
  const std::uint32_t height = png_get_image_height(job->png, job->info);
  const std::int32_t depth = png_get_bit_depth(job->png, job->info);
  const std::int32_t colourType = png_get_color_type(job->png, job->info);
  if (width < 1 || height < 1 || width > formatChecks::maxSide || height > formatChecks::maxSide) {
    std::snprintf(job->message, sizeof job->message, "size %u x %u refused", width, height);
    return false;
  }
  // The pixel data is deflated, which unpacks at most about 1032 bytes from
  // each byte: a header whose size the rest of the file cannot fill is
  // refused before its rows are allocated.
  const std::int64_t left = formatChecks::bytesLeft(*job->stream);
  const std::uint64_t pixelBytes =
      (std::uint64_t{width} * png_get_channels(job->png, job->info) * static_cast<std::uint32_t>(depth) + 7) /
      8 * height;
  if (left >= 0 && pixelBytes > static_cast<std::uint64_t>(left) * maxInflateRatio + maxInflateRatio) {
    std::snprintf(job->message, sizeof job->message, "size %u x %u needs more data than the %lld bytes left",
                  width, height, static_cast<long long>(left));
    return false;
  }

  // Every transform is set before the one update. Grey below 8 bits is
  // scaled to the full 0-255 range, so that a bilevel picture is black and
  // white; palette indexes are only unpacked.
  if (depth == 16) png_set_strip_16(job->png);
  if (depth < 8 && colourType == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(job->png);
  if (depth < 8) png_set_packing(job->png);
  png_set_interlace_handling(job->png);
  if (colourType == PNG_COLOR_TYPE_GRAY_ALPHA && !job->split) png_set_gray_to_rgb(job->png);
  if (colourType == PNG_COLOR_TYPE_RGB || colourType == PNG_COLOR_TYPE_RGB_ALPHA ||
      (colourType == PNG_COLOR_TYPE_GRAY_ALPHA && !job->split)) {
    png_set_bgr(job->png);
  }
  png_read_update_info(job->png, job->info);

  if (!makeImages(job, colourType, width, height)) return false;
  png_read_image(job->png, job->rows);
  if (job->alpha != nullptr) splitRows(job, width, height);
  png_read_end(job->png, nullptr);
  return true;
}

// Decodes the stream into job->colour (and job->alpha when split); on
// failure both are null and a warning was given.
void run(PngJob& job) {
  bool decoded = decodePng(&job);
  if (job.png != nullptr) png_destroy_read_struct(&job.png, job.info != nullptr ? &job.info : nullptr, nullptr);
  std::free(job.rows);
  std::free(job.temporary);
  job.rows = nullptr;
  job.temporary = nullptr;
  if (decoded && job.colour != nullptr) return;
  if (job.colour != nullptr) job.colour->release();
  if (job.alpha != nullptr) job.alpha->release();
  job.colour = nullptr;
  job.alpha = nullptr;
  reportWarning(pngSource, __LINE__, "Cannot read png: %s", job.message);
}

}  // namespace

bool PngFormat::matches(const std::uint8_t* header) const {
  return png_sig_cmp(header, 0, 8) == 0;
}

Image* PngFormat::read(BIStream& in) {
  PngJob job;
  job.stream = &in;
  run(job);
  if (job.alpha != nullptr) job.alpha->release();
  return job.colour;
}

std::int32_t PngFormat::readAll(BIStream& in, std::vector<Image*>& images) {
  images.clear();
  PngJob job;
  job.stream = &in;
  job.split = true;
  run(job);
  if (job.colour != nullptr) images.push_back(job.colour);
  if (job.alpha != nullptr) images.push_back(job.alpha);
  return static_cast<std::int32_t>(images.size());
}
