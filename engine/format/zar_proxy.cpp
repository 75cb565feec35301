/*
 * Finds a picture's file under one of several names and has the manager turn its stream into the
 * object the cache keeps.
 */
#include "engine/format/zar_proxy.h"

#include "engine/file/file_device.h"
#include "engine/file/manager/file_manager.h"
#include "engine/format/image_format_manager.h"
#include "engine/image/image_zar.h"
#include "engine/stream/binary_stream.h"

ZARProxy::ZARProxy(ImageFormatManager& manager, const String& path, bool alphaOption)
    : path(path), alphaOption(alphaOption), manager_(manager) {}

Object* ZARProxy::load() {
  static const char* const suffixes[] = {"", ".zar", ".png"};
  File* file = nullptr;
  // For "a" this tries "a", "a.zar", then "a.png"; the first that opens is used, even if reading
  // it then fails.
  for (const char* suffix : suffixes) {
    file = fileManager.open(path + suffix, fileMode::read);
    if (file != nullptr) break;
  }
  if (file == nullptr) return nullptr;
  // The stream takes over the file's reference and releases it when it goes.
  BIStream stream(false, file);
  return manager_.readZAR(stream, alphaOption);
}
