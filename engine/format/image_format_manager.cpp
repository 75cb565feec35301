#include "engine/format/image_format_manager.h"

#include <algorithm>
#include <vector>

#include "engine/file/file_device.h"
#include "engine/file/manager/file_manager.h"
#include "engine/file/manager/file_path.h"
#include "engine/format/bmp_format.h"
#include "engine/format/image_format_device.h"
#include "engine/format/jpeg_format.h"
#include "engine/format/pcx_format.h"
#include "engine/format/png_format.h"
#include "engine/format/targa_format.h"
#include "engine/format/zar_format.h"
#include "engine/format/zar_proxy.h"
#include "engine/image/image_zar.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_stream.h"

ImageFormatManager imageFormatManager;

namespace {
constexpr const char* managerSource = "format_manager";

// A run-length picture whose runs do not fill the size it claims draws
// nothing, while fonts cut from it and cursors that save what lies under it
// make pictures of that size: a few damaged bytes could claim gigabytes. It
// is refused as it is read; its row check has said why.
bool drawable(Image* image) {
  auto* zar = dynamic_cast<ImageZAR*>(image);
  return zar == nullptr || zar->buildZarRowIndex();
}
}  // namespace

ImageFormatManager::ProxyMapCache::ProxyMapCache(ImageFormatManager& manager, std::uint32_t budget)
    : ProxyCache(budget), manager_(manager) {}

ImageFormatManager::ProxyMapCache::~ProxyMapCache() {
  for (auto& entry : proxies_) delete entry.second;
  proxies_.clear();
}

// The key of a path: the file manager opens "gui\\a.zar" and "gui/a.zar" as
// one file, and one decoded copy serves both.
std::string ImageFormatManager::ProxyMapCache::keyOf(const String& path) {
  const String normal = normalisePath(path);
  return std::string(normal.text(), normal.length());
}

ImageZAR* ImageFormatManager::ProxyMapCache::get(const String& path, bool alphaOption) {
  auto [entry, inserted] = proxies_.try_emplace(keyOf(path), nullptr);
  if (inserted) entry->second = new ZARProxy(manager_, path, alphaOption);
  // The proxy loads only through readZAR, so what it holds is an ImageZAR.
  return static_cast<ImageZAR*>(entry->second->get(*this));
}

ZARProxy* ImageFormatManager::ProxyMapCache::find(const String& path) const {
  auto entry = proxies_.find(keyOf(path));
  return entry == proxies_.end() ? nullptr : entry->second;
}

ImageFormatManager::ImageFormatManager() : cache_(*this, cacheBudget) {}

ImageFormatManager::~ImageFormatManager() = default;

bool ImageFormatManager::create() {
  if (!fileManager.created) {
    reportFatal(managerSource, __LINE__, "fileManager not created");
    return false;
  }
  // Once only: a second create would register every format twice. A
  // device someone registered before create does not count.
  if (formatsRegistered_) return true;
  formatsRegistered_ = true;
  ImageFormatDevice* const formats[] = {new BmpFormat, new PngFormat,  new JpegFormat,
                                        new TargaFormat, new PcxFormat, new ZARFormat};
  for (ImageFormatDevice* device : formats) {
    addDevice(device);
    device->release();
  }
  return true;
}

void ImageFormatManager::addDevice(Object* device) {
  auto* format = dynamic_cast<ImageFormatDevice*>(device);
  if (format == nullptr) return;
  ObjectManager::addDevice(format);
  maxHeaderSize_ = std::max(maxHeaderSize_, format->headerSize());
}

void ImageFormatManager::removeDevice(Object* device) {
  if (device == nullptr) return;
  ObjectManager::removeDevice(device);
  recomputeMaxHeaderSize();
}

void ImageFormatManager::recomputeMaxHeaderSize() {
  maxHeaderSize_ = 0;
  for (Object* device : devices)
    maxHeaderSize_ = std::max(maxHeaderSize_, static_cast<ImageFormatDevice*>(device)->headerSize());
}

void ImageFormatManager::getFormatDevices(std::vector<ImageFormatDevice*>& out) const {
  out.clear();
  for (Object* device : devices) out.push_back(static_cast<ImageFormatDevice*>(device));
}

ImageFormatDevice* ImageFormatManager::findFormat(BIStream& in) {
  const std::int32_t start = in.tell();
  std::vector<std::uint8_t> header(maxHeaderSize_, 0);
  std::int32_t got = 0;
  if (!header.empty()) {
    in.read(header.data(), static_cast<std::int32_t>(header.size()));
    got = in.count();
  }
  if (got <= 0) {
    reportWarning(managerSource, __LINE__, "Cannot read %u bytes of header during image load", maxHeaderSize_);
    return nullptr;
  }
  // A short file leaves the end and fail bits of the header read behind;
  // the device reads it from the start again.
  in.clearState(in.state() & Stream::bad);
  in.seek(start);
  for (Object* entry : devices) {
    auto* device = static_cast<ImageFormatDevice*>(entry);
    if (device == nullptr || device->headerSize() > static_cast<std::uint32_t>(got)) continue;
    if (device->matches(header.data())) return device;
  }
  reportWarning(managerSource, __LINE__, "Could not match file format with any implemented device");
  return nullptr;
}

Image* ImageFormatManager::read(BIStream& in) {
  ImageFormatDevice* device = findFormat(in);
  Image* image = device != nullptr ? device->read(in) : nullptr;
  if (image != nullptr && !drawable(image)) {
    image->release();
    return nullptr;
  }
  return image;
}

std::int32_t ImageFormatManager::readAll(BIStream& in, std::vector<Image*>& images) {
  ImageFormatDevice* device = findFormat(in);
  if (device == nullptr) {
    images.clear();
    return 0;
  }
  device->readAll(in, images);
  std::erase_if(images, [](Image* image) {
    if (image == nullptr || drawable(image)) return false;
    image->release();
    return true;
  });
  return static_cast<std::int32_t>(images.size());
}

Image* ImageFormatManager::loadImage(const String& path) {
  File* file = fileManager.open(path, fileMode::read);
  if (file == nullptr) return nullptr;
  BIStream in(false, file);
  return read(in);
}

std::int32_t ImageFormatManager::loadAll(const String& path, std::vector<Image*>& images) {
  images.clear();
  File* file = fileManager.open(path, fileMode::read);
  if (file == nullptr) return 0;
  BIStream in(false, file);
  return readAll(in, images);
}

ImageZAR* ImageFormatManager::readZAR(BIStream& in, bool alphaOption) {
  Image* image = read(in);
  if (image == nullptr) return nullptr;
  if (image->pixelFormat().name == "zar") return static_cast<ImageZAR*>(image);
  auto* encoded = new ImageZAR(image, alphaOption);
  image->release();
  if (encoded->width() < 1 || encoded->height() < 1) {
    reportWarning(managerSource, __LINE__, "Cannot convert the picture into a zar image");
    encoded->release();
    return nullptr;
  }
  return encoded;
}

ImageZAR* ImageFormatManager::getImage(const String& path, bool alphaOption) {
  if (path.isEmpty()) return nullptr;
  return cache_.get(path, alphaOption);
}
