#include "engine/format/jpeg_format.h"

#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "engine/format/format_checks.h"
#include "engine/gui/status.h"
#include "engine/image/image24.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_stream.h"

namespace {

constexpr const char* jpegSource = "format-jpeg";
constexpr std::size_t inputBufferSize = 4096;
constexpr std::size_t outputBufferSize = 10240;
// What the decoder may hold besides the picture itself: whole-picture
// coefficient buffers of progressive files up to about 6000 x 6000 pixels.
constexpr long maxDecoderMemory = 256L << 20;

// Each scan is a pass over every block of its components, whatever data it
// carries, and a scan that holds nothing but end-of-band runs takes a few
// dozen bytes: a file of endless scans keeps the decoder busy for minutes.
// Encoders write a few dozen scans at most.
constexpr int maxScans = 500;

// libjpeg's errors end in error_exit, which must not return: it jumps back
// to the recovery point of the decode or encode. Warnings are counted by
// libjpeg and their text kept here instead of going to standard error.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void onErrorExit(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

void onOutputMessage(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, errors->message);
}

// Ends the decode as an error would once the file passes maxScans. libjpeg
// calls it as it reads the scans of a file of several; a file of one scan
// that goes on to another is an error already.
void onProgress(j_common_ptr info) {
  if (!info->is_decompressor || reinterpret_cast<j_decompress_ptr>(info)->input_scan_number <= maxScans)
    return;
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  std::snprintf(errors->message, sizeof errors->message, "more than %d scans", maxScans);
  std::longjmp(errors->jump, 1);
}

void installErrorManager(ErrorManager& errors) {
  jpeg_std_error(&errors.pub);
  errors.pub.error_exit = onErrorExit;
  errors.pub.output_message = onOutputMessage;
  errors.message[0] = '\0';
}

// The engine's pixel order is blue, green, red. A libjpeg with the colour
// space extensions converts to and from it itself; with a plain one the
// bytes are swapped here.
#ifdef JCS_EXTENSIONS
constexpr J_COLOR_SPACE engineColourSpace = JCS_EXT_BGR;
void swapToEngineOrder(JSAMPROW, JDIMENSION) {}
#else
constexpr J_COLOR_SPACE engineColourSpace = JCS_RGB;
void swapToEngineOrder(JSAMPROW row, JDIMENSION width) {
  for (JDIMENSION x = 0; x < width; ++x) {
    JSAMPLE t = row[3 * x];
    row[3 * x] = row[3 * x + 2];
    row[3 * x + 2] = t;
  }
}
#endif

// --- Reading.

struct Source {
  jpeg_source_mgr pub;
  BIStream* stream;
  JOCTET* buffer;
  boolean startOfFile;
};

void initSource(j_decompress_ptr info) { reinterpret_cast<Source*>(info->src)->startOfFile = TRUE; }

boolean fillInputBuffer(j_decompress_ptr info) {
  auto* src = reinterpret_cast<Source*>(info->src);
  std::size_t got = 0;
  if (!src->stream->failed()) {
    src->stream->read(src->buffer, static_cast<std::int32_t>(inputBufferSize));
    got = static_cast<std::size_t>(src->stream->count());
  }
  if (got == 0) {
    if (src->startOfFile) ERREXIT(info, JERR_INPUT_EMPTY);
    WARNMS(info, JWRN_JPEG_EOF);
    src->buffer[0] = 0xFF;
    src->buffer[1] = JPEG_EOI;
    got = 2;
  }
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = got;
  src->startOfFile = FALSE;
  return TRUE;
}

void skipInputData(j_decompress_ptr info, long count) {
  auto* src = reinterpret_cast<Source*>(info->src);
  if (count <= 0) return;
  while (count > static_cast<long>(src->pub.bytes_in_buffer)) {
    count -= static_cast<long>(src->pub.bytes_in_buffer);
    fillInputBuffer(info);
  }
  src->pub.next_input_byte += count;
  src->pub.bytes_in_buffer -= static_cast<std::size_t>(count);
}

void termSource(j_decompress_ptr) {}

// Whether the compressed bytes left can hold the picture the header
// promises. Huffman coding needs at least one bit for each 8 x 8 block's DC
// difference and one for its end of block, so a sequential file needs two
// bits a block. Arithmetic coding and progressive files can code a block in
// less; their memory is bounded by maxDecoderMemory instead (see
// readWholeFirst).
bool streamCanFill(j_decompress_ptr info, BIStream& stream) {
  if (info->arith_code || info->progressive_mode) return true;
  // A short read of the source fails the stream: then every byte left is
  // in libjpeg's buffer.
  const std::int64_t inFile = stream.failed() ? 0 : formatChecks::bytesLeft(stream);
  if (inFile < 0) return true;
  const std::int64_t left = inFile + static_cast<std::int64_t>(info->src->bytes_in_buffer);
  std::int64_t blocks = 0;
  for (int i = 0; i < info->num_components; ++i) {
    const jpeg_component_info& component = info->comp_info[i];
    blocks += std::int64_t{component.width_in_blocks} * component.height_in_blocks;
  }
  return left * 8 >= blocks * 2;
}

// Whether the file is read whole into the decoder's coefficient buffers
// before the picture is made. Files of several scans always are; a single
// arithmetic-coded scan is made to be, since no byte count bounds its
// picture (a flat block costs a sliver of a bit, and arithmetic data may
// stop short of the picture's end): held as coefficients, its size is
// bounded by maxDecoderMemory as a progressive file's is.
bool readWholeFirst(j_decompress_ptr info) { return info->arith_code && !jpeg_has_multiple_scans(info); }

struct ReadJob {
  BIStream* stream = nullptr;
  jpeg_decompress_struct info;
  ErrorManager errors;
  jpeg_progress_mgr progress;
  bool created = false;
  bool wrongComponents = false;
  Image* image = nullptr;
  bool locked = false;
};

// The whole decode. Nothing in this frame needs destroying, so libjpeg's
// jump back to the recovery point leaves nothing behind but what the job
// holds.
bool decode(ReadJob* job) {
  j_decompress_ptr info = &job->info;
  info->err = &job->errors.pub;
  installErrorManager(job->errors);
  if (setjmp(job->errors.jump)) return false;
  jpeg_create_decompress(info);
  job->created = true;
  job->progress = jpeg_progress_mgr{};
  job->progress.progress_monitor = onProgress;
  info->progress = &job->progress;

  auto* src = static_cast<Source*>(
      (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(Source)));
  src->buffer = static_cast<JOCTET*>(
      (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, inputBufferSize));
  src->stream = job->stream;
  src->pub.init_source = initSource;
  src->pub.fill_input_buffer = fillInputBuffer;
  src->pub.skip_input_data = skipInputData;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = termSource;
  src->pub.bytes_in_buffer = 0;
  src->pub.next_input_byte = nullptr;
  info->src = &src->pub;

  jpeg_read_header(info, TRUE);
  if (info->num_components != 3) {
    job->wrongComponents = true;
    return false;
  }
  if (info->image_width > formatChecks::maxSide || info->image_height > formatChecks::maxSide) {
    std::snprintf(job->errors.message, sizeof job->errors.message, "size %u x %u refused", info->image_width,
                  info->image_height);
    return false;
  }
  if (!streamCanFill(info, *job->stream)) {
    std::snprintf(job->errors.message, sizeof job->errors.message,
                  "size %u x %u needs more data than the file holds", info->image_width, info->image_height);
    return false;
  }
  // Progressive and multi-scan files keep every coefficient of the picture
  // while they read; beyond this the decoder refuses instead of allocating.
  info->mem->max_memory_to_use = maxDecoderMemory;
  info->out_color_space = engineColourSpace;
  info->buffered_image = readWholeFirst(info) ? TRUE : FALSE;
  jpeg_start_decompress(info);
  if (info->buffered_image) {
    // The source never suspends: at the end of its data it gives an end of
    // image marker.
    int status;
    do {
      status = jpeg_consume_input(info);
    } while (status != JPEG_REACHED_EOI && status != JPEG_SUSPENDED);
    jpeg_start_output(info, info->input_scan_number);
  }
  if (info->output_components != 3) {
    std::snprintf(job->errors.message, sizeof job->errors.message, "unexpected output components");
    return false;
  }
  // A file of several scans has been read whole by now: one that ended
  // early or broke its progression is refused before the picture is made.
  if (job->errors.pub.num_warnings != 0) return false;
  job->image = Image24::create(
      Point(static_cast<std::int32_t>(info->output_width), static_cast<std::int32_t>(info->output_height)));
  if (job->image == nullptr || !job->image->beginPixelAccess()) {
    std::snprintf(job->errors.message, sizeof job->errors.message, "cannot allocate the image");
    return false;
  }
  job->locked = true;
  Image* image = job->image;
  while (info->output_scanline < info->output_height) {
    JSAMPROW row = image->pixels() + std::int64_t{image->pitch()} * info->output_scanline;
    jpeg_read_scanlines(info, &row, 1);
    swapToEngineOrder(row, info->output_width);
  }
  job->locked = false;
  image->endPixelAccess();
  if (info->buffered_image) jpeg_finish_output(info);
  jpeg_finish_decompress(info);
  return true;
}

// --- Writing.

struct Destination {
  jpeg_destination_mgr pub;
  JOCTET* buffer;
  std::int32_t flushed;
  BOStream* stream;
};

void initDestination(j_compress_ptr) {}

boolean emptyOutputBuffer(j_compress_ptr info) {
  auto* dest = reinterpret_cast<Destination*>(info->dest);
  dest->stream->write(dest->buffer, static_cast<std::int32_t>(outputBufferSize));
  dest->flushed += static_cast<std::int32_t>(outputBufferSize);
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = outputBufferSize;
  return TRUE;
}

void termDestination(j_compress_ptr info) {
  auto* dest = reinterpret_cast<Destination*>(info->dest);
  dest->stream->write(dest->buffer, static_cast<std::int32_t>(dest->pub.next_output_byte - dest->buffer));
}

struct WriteJob {
  Image* image = nullptr;
  BOStream* stream = nullptr;
  std::int32_t quality = 0;
  Status* status = nullptr;
  jpeg_compress_struct info;
  ErrorManager errors;
  bool created = false;
  bool locked = false;
  JSAMPLE* row = nullptr;  // malloc
};

// One row of the image in blue, green, red order.
void fillRow(Image* image, std::int32_t y, JSAMPLE* row) {
  const std::int32_t width = image->width();
  const PixelFormat& format = image->pixelFormat();
  const std::uint8_t* from = image->pixels() + std::int64_t{image->pitch()} * y;
  if (format.bitsPerPixel == 24 && format.redMask == 0) {
    std::memcpy(row, from, 3 * static_cast<std::size_t>(width));
  } else if (format.isStandard32()) {
    for (std::int32_t x = 0; x < width; ++x) std::memcpy(row + 3 * x, from + 4 * x, 3);
  } else {
    for (std::int32_t x = 0; x < width; ++x) {
      Color32 c = image->getPixel(Point(x, y));
      row[3 * x] = c.b;
      row[3 * x + 1] = c.g;
      row[3 * x + 2] = c.r;
    }
  }
#ifndef JCS_EXTENSIONS
  swapToEngineOrder(row, static_cast<JDIMENSION>(width));
#endif
}

// The whole encode, under the same rules as decode().
bool encode(WriteJob* job) {
  j_compress_ptr info = &job->info;
  info->err = &job->errors.pub;
  installErrorManager(job->errors);
  if (setjmp(job->errors.jump)) return false;
  jpeg_create_compress(info);
  job->created = true;

  auto* dest = static_cast<Destination*>(
      (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(Destination)));
  dest->buffer = static_cast<JOCTET*>(
      (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, outputBufferSize));
  dest->flushed = 0;
  dest->stream = job->stream;
  dest->pub.init_destination = initDestination;
  dest->pub.empty_output_buffer = emptyOutputBuffer;
  dest->pub.term_destination = termDestination;
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = outputBufferSize;
  info->dest = &dest->pub;

  Image* image = job->image;
  const std::int32_t width = image->width();
  const std::int32_t height = image->height();
  info->image_width = static_cast<JDIMENSION>(width > 0 ? width : 0);
  info->image_height = static_cast<JDIMENSION>(height > 0 ? height : 0);
  info->input_components = 3;
  info->in_color_space = engineColourSpace;
  jpeg_set_defaults(info);
  jpeg_set_quality(info, job->quality, TRUE);
  jpeg_start_compress(info, TRUE);

  job->row = static_cast<JSAMPLE*>(std::calloc(3 * static_cast<std::size_t>(width), 1));
  if (job->row == nullptr || !image->beginPixelAccess()) {
    std::snprintf(job->errors.message, sizeof job->errors.message, "cannot lock the image");
    return false;
  }
  job->locked = true;
  while (info->next_scanline < info->image_height) {
    fillRow(image, static_cast<std::int32_t>(info->next_scanline), job->row);
    JSAMPROW row = job->row;
    jpeg_write_scanlines(info, &row, 1);
    if (job->status != nullptr) job->status->setProgress(static_cast<std::int32_t>(info->next_scanline), height);
  }
  job->locked = false;
  image->endPixelAccess();
  jpeg_finish_compress(info);
  return true;
}

}  // namespace

bool JpegFormat::matches(const std::uint8_t* header) const {
  return header[0] == 0xFF && header[1] == 0xD8 && header[2] == 0xFF && header[3] == 0xE0 &&
         std::memcmp(header + 6, "JFIF", 4) == 0;
}

Image* JpegFormat::read(BIStream& in) {
  ReadJob job;
  job.stream = &in;
  bool decoded = decode(&job);
  const long warnings = job.errors.pub.num_warnings;
  if (job.created) jpeg_destroy_decompress(&job.info);
  if (job.locked) job.image->endPixelAccess();
  if (decoded && warnings == 0) return job.image;
  if (job.image != nullptr) job.image->release();
  // libjpeg's own words for the memory bound speak of a backing store.
  if (job.errors.pub.msg_code == JERR_NO_BACKING_STORE) {
    std::snprintf(job.errors.message, sizeof job.errors.message,
                  "size %u x %u needs more than the %ld MB a decode may hold", job.info.image_width,
                  job.info.image_height, maxDecoderMemory >> 20);
  }
  if (!job.wrongComponents) reportWarning(jpegSource, __LINE__, "Cannot read jpeg: %s", job.errors.message);
  return nullptr;
}

std::int32_t JpegFormat::write(Image& image, BOStream& out, std::int32_t quality, Status* status) {
  WriteJob job;
  job.image = &image;
  job.stream = &out;
  job.quality = quality;
  job.status = status;
  const std::int32_t start = out.tell();
  bool encoded = encode(&job);
  if (job.created) jpeg_destroy_compress(&job.info);
  if (job.locked) image.endPixelAccess();
  std::free(job.row);
  if (!encoded) {
    reportWarning(jpegSource, __LINE__, "Cannot write jpeg: %s", job.errors.message);
    return 0;
  }
  return out.tell() - start;
}
