/*
 * Answers a repeated refusal from a short list, so that FileManager::acceptDataPath warns only
 * about paths not in it.
 */
#include "engine/file/manager/repeated_data_path.h"

#include "engine/file/manager/file_manager.h"

bool RepeatedDataPath::accept(const String& path, const char* what, const char* owner) {
  for (const String& known : refused_)
    if (path == known) return false;
  if (FileManager::acceptDataPath(path, what, owner)) return true;
  if (refused_.size() == kept) refused_.erase(refused_.begin());
  refused_.push_back(path);
  return false;
}
