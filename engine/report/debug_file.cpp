#include "engine/report/debug_file.h"

#include "platform/base/std_stream.h"

std::int32_t DebugFile::read(void* buffer, std::int32_t count) { return plat::stdRead(buffer, count); }

std::int32_t DebugFile::write(const void* buffer, std::int32_t count) {
  return plat::stdWrite(buffer, count);
}

std::int32_t DebugFile::flush() { return plat::stdFlush(); }

DebugFile& DebugFile::instance() {
  // Never destroyed: reports made while static objects are torn down still
  // have somewhere to go.
  static DebugFile* file = new DebugFile;
  return *file;
}
