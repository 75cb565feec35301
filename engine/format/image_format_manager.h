#pragma once
// The one place where a file or a stream becomes an Image. The manager
// holds the picture format devices in registration order, chooses the
// device for a stream by its first bytes, and keeps a memory-bounded cache
// of pictures by path, held as ImageZAR, so that every widget naming the
// same picture shares one decoded copy.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/cache/proxy_cache.h"
#include "engine/object/object_manager.h"
#include "engine/string/string.h"

class BIStream;
class Image;
class ImageFormatDevice;
class ImageZAR;
class ZARProxy;

class ImageFormatManager : public ObjectManager {
 public:
  // The image cache's budget: the sum of the cached images' memory use.
  static constexpr std::uint32_t cacheBudget = 4194304;

  // The cache of pictures by path. Every path ever asked for keeps its
  // proxy until the cache goes; only the decoded images are dropped and
  // loaded again.
  class ProxyMapCache : public ProxyCache {
   public:
    ProxyMapCache(ImageFormatManager& manager, std::uint32_t budget);
    // Deletes every proxy (releasing its image) before the list is emptied.
    ~ProxyMapCache() override;

    // The picture of the path with one reference for the caller, or null.
    // The alpha option counts only when the path is first asked for. Paths
    // that differ only in their separators ('\\' or '/') share one picture.
    ImageZAR* get(const String& path, bool alphaOption);
    // The proxy of a path asked for before, or null.
    ZARProxy* find(const String& path) const;
    // Paths asked for so far.
    std::size_t pathCount() const { return proxies_.size(); }

   private:
    static std::string keyOf(const String& path);

    ImageFormatManager& manager_;
    std::unordered_map<std::string, ZARProxy*> proxies_;
  };

  // No devices until create.
  ImageFormatManager();
  // Deletes the cache's proxies, then releases the devices.
  ~ImageFormatManager() override;

  String className() const override { return "ImageFormatManager"; }
  // Fatal error "fileManager not created" and false before the file
  // manager; otherwise registers the six formats once, in the order BMP,
  // PNG, JPEG, TGA, PCX, ZAR, after any device added before.
  bool create() override;
  // The devices and the cache stay until the manager goes.
  void destroy() override {}

  // Devices other than ImageFormatDevice and null are ignored.
  void addDevice(Object* device) override;
  void removeDevice(Object* device) override;
  // The registered devices in order, without taking references.
  void getFormatDevices(std::vector<ImageFormatDevice*>& out) const;
  // The largest header size of the registered devices (0 with none).
  std::uint32_t maxHeaderSize() const { return maxHeaderSize_; }

  // The device whose header matches the stream's next bytes, or null with a
  // warning; the stream is moved back to where it was when something could
  // be read.
  ImageFormatDevice* findFormat(BIStream& in);
  // The image the matching device reads (owned by the caller), or null. A
  // run-length picture whose runs do not fill its size is refused (null).
  Image* read(BIStream& in);
  // The matching device's readAll without such run-length pictures; 0 when
  // none matches.
  std::int32_t readAll(BIStream& in, std::vector<Image*>& images);
  // read over the file of the path (not cached; owned by the caller); null
  // when the path cannot be opened.
  Image* loadImage(const String& path);
  std::int32_t loadAll(const String& path, std::vector<Image*>& images);
  // read, and a picture that is not ZAR already converted with the ZAR
  // encoding (the alpha option: a 32-bit picture's alpha snapped and its
  // colours un-premultiplied; else taken as it is).
  ImageZAR* readZAR(BIStream& in, bool alphaOption);

  // The cached picture of the path as an ImageZAR with one reference for
  // the caller (who releases it), or null; an empty path gives null. A path
  // is tried as it is, then with ".zar", then with ".png".
  ImageZAR* getImage(const String& path, bool alphaOption);
  ImageZAR* getImage(const String& path) { return getImage(path, false); }

  ProxyMapCache& cache() { return cache_; }

 private:
  void recomputeMaxHeaderSize();

  std::uint32_t maxHeaderSize_ = 0;
  // Whether create has registered the six formats.
  bool formatsRegistered_ = false;
  ProxyMapCache cache_;
};

extern ImageFormatManager imageFormatManager;
