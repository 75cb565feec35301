/*
 * Passes file operations straight to the platform layer and hands back its results unchanged.
 * Position and size are not stored here but asked of the descriptor, so moving the descriptor
 * elsewhere moves this file too. A negative descriptor is answered with -1 before the platform is
 * called.
 */
#include "engine/file/win32/win32_file.h"

#include "platform/file/disk_file.h"

Win32File::~Win32File() { plat::fileClose(descriptor_); }

std::int32_t Win32File::read(void* buffer, std::int32_t count) {
  if (descriptor_ < 0) return -1;
  return plat::fileRead(descriptor_, buffer, count);
}

std::int32_t Win32File::write(const void* buffer, std::int32_t count) {
  if (descriptor_ < 0) return -1;
  return plat::fileWrite(descriptor_, buffer, count);
}

std::int32_t Win32File::seek(std::int32_t position) {
  if (descriptor_ < 0) return -1;
  return plat::fileSeek(descriptor_, position, plat::seekStart);
}

std::int32_t Win32File::seekRelative(std::int32_t offset) {
  if (descriptor_ < 0) return -1;
  return plat::fileSeek(descriptor_, offset, plat::seekCurrent);
}

// The offset is added to the end, so -10 asks for ten bytes before it.
std::int32_t Win32File::seekFromEnd(std::int32_t offset) {
  if (descriptor_ < 0) return -1;
  return plat::fileSeek(descriptor_, offset, plat::seekEnd);
}

std::int32_t Win32File::size() {
  if (descriptor_ < 0) return -1;
  return plat::fileLength(descriptor_);
}

std::int32_t Win32File::tell() {
  if (descriptor_ < 0) return -1;
  return plat::fileTell(descriptor_);
}

// Separate from writing: BufferedFile::flush stops after write and does not call this.
std::int32_t Win32File::flush() {
  if (descriptor_ < 0) return -1;
  return plat::fileCommit(descriptor_);
}
