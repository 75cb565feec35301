#include "common/file_processor.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "engine/file/file_device.h"
#include "engine/file/manager/file_manager.h"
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

// The folder's place on the disk with every link resolved, so that a folder
// reached again through a link is recognised. Folders that are not on the
// disk (inside archives) cannot loop and keep their engine path.
std::string realFolder(const String& folder) {
  const String full = fileManager.fullPath(normalisePath(folder));
  const std::string text(full.text(), full.length());
  std::string real;
  if (!plat::resolvedPath(text.c_str(), real)) return text;
  return real;
}

}  // namespace

FileProcessor::FileProcessor(const String& folder, const String& extension, bool recursive) {
  collect(folder, extension, recursive);
}

void FileProcessor::collect(const String& folder, const String& extension, bool recursive) {
  std::vector<std::string> ancestors;
  collectFolder(folder, recursive ? realFolder(folder) : std::string(), extension, recursive, ancestors);
}

void FileProcessor::collectFolder(const String& folder, const std::string& real, const String& extension,
                                  bool recursive, std::vector<std::string>& ancestors) {
  FileList listing;
  if (!fileManager.list(folder, listing)) {
    reportWarning("file_processor", 62, "getFolder failed");
    return;
  }
  // makePath joins with a '/' only where one is missing: the folder "" (the
  // device roots) gives "name", not the absolute path "/name".
  const std::size_t count = std::min(listing.names.size(), listing.infos.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (listing.infos[i].flags & 1) continue;
    if (matches(listing.names[i], extension)) paths_.push_back(makePath(folder, listing.names[i], String()));
  }
  if (!recursive) return;

  // Every device that holds the sub-folder lists its name, and one walk of
  // it lists it from all of them already: walked once for each name, its
  // files would come k to the power of the depth times over. Names compare
  // in any letter case, as the file manager finds them.
  std::unordered_set<std::string> walked;
  ancestors.push_back(real);
  for (const String& name : listing.directories) {
    String folded(name);
    folded.toLower();
    if (!walked.emplace(folded.text(), folded.length()).second) continue;
    const String sub = makePath(folder, name, String());
    const std::string subReal = realFolder(sub);
    if (std::find(ancestors.begin(), ancestors.end(), subReal) != ancestors.end()) continue;
    collectFolder(sub, subReal, extension, recursive, ancestors);
  }
  ancestors.pop_back();
}

void FileProcessor::process(const Callback& callback, Status& status) {
  status.setMessage("Processing File");
  const std::int32_t count = static_cast<std::int32_t>(paths_.size());
  for (std::int32_t i = 1; i <= count; ++i) {
    status.setProgress(i, count);
    // A cancel asked for while the last file was processed stops before the
    // next one.
    if (status.isCancelled()) break;
    if (!callback(paths_[i - 1])) break;
  }
}
