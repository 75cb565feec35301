/*
 * Collects a writer's output by letting it fill a StringFile through a BOStream, then copying the
 * content out.
 */
#pragma once
// The template part of format_test_util.h.

#include "engine/file/string_file.h"
#include "engine/stream/binary_stream.h"

template <typename Write>
Bytes writeBytes(Write write, std::int32_t* written) {
  auto* file = new StringFile;
  file->retain();
  std::int32_t n = 0;
  {
    BOStream out(false, file);
    n = write(out);
  }
  String content = file->string();
  file->release();
  if (written != nullptr) *written = n;
  // The range is bounded by length, so zero bytes in binary output don't cut it short.
  return Bytes(reinterpret_cast<const std::uint8_t*>(content.text()),
               reinterpret_cast<const std::uint8_t*>(content.text()) + content.length());
}
