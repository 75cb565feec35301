#pragma once
// The image cache's handle on one picture named by its path: loads the
// file through the file manager and keeps it as an ImageZAR, so that it can
// be dropped under memory pressure and loaded again on the next request.

#include "engine/cache/proxy_cache.h"
#include "engine/string/string.h"

class ImageFormatManager;

class ZARProxy : public Proxy {
 public:
  // The manager reads the file; the alpha option goes to the ZAR encoding
  // of pictures that are not ZAR files.
  ZARProxy(ImageFormatManager& manager, const String& path, bool alphaOption);

  // Opens the first of the path, the path with ".zar" and the path with
  // ".png" that exists and reads it as an ImageZAR; null when none opens or
  // the file cannot be read.
  Object* load() override;

  const String path;
  const bool alphaOption;

 private:
  ImageFormatManager& manager_;
};
