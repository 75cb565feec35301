#include "common/file_processor.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/file/file_device.h"
#include "engine/file/manager/file_manager.h"
#include "engine/file/manager/file_path.h"
#include "engine/report/error_record.h"
#include "platform/file/file_system.h"

namespace {

bool matches(const String& name, const String& extension) {
  if (extension == "*") return true;
  String found;
  splitPath(name, nullptr, nullptr, &found);
  String::caseSensitive--;
  const bool same = found == extension;
  String::caseSensitive++;
  return same;
}

// Where the folder is on the disk in every search folder that holds it,
// each place with its links resolved. Folders with the same places list the
// same entries, so a folder whose places were walked before is not walked
// again. Each place comes after its length and a ':': a folder's name may
// hold any byte but '/', so places run together with a separator could
// read as another list of places. A folder on no disk (inside archives)
// keeps its engine path after a '-', which no list of places begins with.
std::string folderPlaces(const String& folder) {
  const String path = normalisePath(folder);
  std::vector<Object*> devices;
  fileManager.getDevices(devices);
  std::string places;
  for (Object* object : devices) {
    auto* device = dynamic_cast<FileDevice*>(object);
    String full;
    if (device == nullptr || !device->fullPath(path, full, true)) continue;
    const std::string text(full.text(), full.length());
    std::string real;
    const std::string& place = plat::resolvedPath(text.c_str(), real) ? real : text;
    places += std::to_string(place.size()) + ':' + place;
  }
  return places.empty() ? '-' + std::string(path.text(), path.length()) : places;
}

}  // namespace

FileProcessor::FileProcessor(const String& folder, const String& extension, bool recursive) {
  collect(folder, extension, recursive);
}

void FileProcessor::collect(const String& folder, const String& extension, bool recursive) {
  std::unordered_set<std::string> walked;
  if (recursive) walked.insert(folderPlaces(folder));
  collectFolder(folder, extension, recursive, walked);
}

void FileProcessor::collectFolder(const String& folder, const String& extension, bool recursive,
                                  std::unordered_set<std::string>& walked) {
  FileList listing;
  if (!fileManager.list(folder, listing)) {
    reportWarning("file_processor", 62, "getFolder failed");
    return;
  }
  // makePath joins with a '/' only where one is missing: the folder "" (the
  // device roots) gives "name", not the absolute path "/name".
  const std::size_t count = std::min(listing.names.size(), listing.infos.size());
  for (std::size_t i = 0; i < count; ++i) {
    const String& name = listing.names[i];
    if (listing.infos[i].flags & 1 || !isPlainName(name)) continue;
    if (matches(name, extension)) paths_.push_back(makePath(folder, name, String()));
  }
  if (!recursive) return;

  // Every device that holds the sub-folder lists its name, and one walk of
  // it lists it from all of them already: walked once for each name, its
  // files would come k to the power of the depth times over. Names compare
  // in any letter case, as the file manager finds them.
  std::unordered_set<std::string> names;
  for (const String& name : listing.directories) {
    if (!isPlainName(name)) continue;
    String folded(name);
    folded.toLower();
    if (!names.emplace(folded.text(), folded.length()).second) continue;
    const String sub = makePath(folder, name, String());
    if (!walked.insert(folderPlaces(sub)).second) continue;
    collectFolder(sub, extension, recursive, walked);
  }
}

void FileProcessor::process(const Callback& callback, Status& status) {
  status.setMessage("Processing File");
  const std::int32_t count = static_cast<std::int32_t>(paths_.size());
  for (std::int32_t i = 1; i <= count; ++i) {
    status.setProgress(i, count);
    // A cancel asked for while the last file was processed stops before the
    // next one.
    if (status.isCancelled()) break;
    // A copy: a callback that collects more into this processor grows the
    // list, which may move the path it was handed.
    const String path = paths_[static_cast<std::size_t>(i) - 1];
    if (!callback(path)) break;
  }
}
