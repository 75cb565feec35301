#pragma once
// What the fuzz targets of the world objects' records share: an object's
// tagged block read from bytes and written back into bytes, over a string
// file as the World reads and writes a mission.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/file/string_file.h"
#include "engine/stream/binary_stream.h"
#include "engine/string/string.h"
#include "game/entity/entity.h"

namespace fuzz {

// Reads the bytes as the record's tagged block; true unless the input failed.
inline bool readFields(EntityStreamStruct& record, const void* bytes, std::size_t size, bool inlineEntities) {
  StringFile file(String::fromBytes(bytes, static_cast<std::uint32_t>(size)));
  BIStream in(true, &file);
  return readEntityFields(record, in, inlineEntities);
}

inline bool readFields(EntityStreamStruct& record, const std::string& bytes, bool inlineEntities = false) {
  return readFields(record, bytes.data(), bytes.size(), inlineEntities);
}

// The record's tagged block, its entities by reference.
inline std::string fieldBytes(EntityStreamStruct& record) {
  StringFile file;
  {
    BOStream out(true, &file);
    writeEntityFields(record, out, false);
  }
  return std::string(file.string().text(), file.string().length());
}

}  // namespace fuzz
