#pragma once
// Collects the paths of every file of one extension in a folder of the file
// manager's tree, optionally with its sub-folders, then hands them one by one
// to a callback while a Status shows the progress and may cancel. Editors use
// it to bring all files of a kind into what they edit ("ent" for entities).

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/gui/status.h"
#include "engine/string/string.h"

class FileProcessor {
 public:
  // Answers false to stop the processing.
  using Callback = std::function<bool(const String& path)>;

  // Collects at once.
  FileProcessor(const String& folder, const String& extension, bool recursive);

  // Appends the folder's matching files as folder/name in listing order;
  // with recursive set, then the files of each sub-folder in listing order,
  // so a folder's own files come before those of its sub-folders. The
  // extension "*" matches every file, any other matches the text after the
  // name's last '.' regardless of letter case. A folder that cannot be
  // listed warns "getFolder failed" and adds nothing; the walk goes on.
  // A folder present in several search folders is listed from all of them,
  // so its files appear once per search folder (an absolute folder, the same
  // one for every search folder, gives them once); a sub-folder listed by
  // several of them is walked once (in any letter case). A folder reached
  // again through a link is not walked again. A listed name that holds a
  // backslash (which a path reads as a separator) is left out.
  void collect(const String& folder, const String& extension, bool recursive);

  // Sets the message "Processing File", then for each path reports the
  // progress (its number from 1, the count) and calls the callback. Stops
  // when the status is cancelled or the callback answers false. Paths that
  // the callback collects meanwhile are not processed by this run.
  void process(const Callback& callback, Status& status);

  const std::vector<String>& paths() const { return paths_; }

 private:
  // walked: the places on the disk of the folders this collect has walked,
  // in every search folder. A sub-folder at the same places again is not
  // walked again: reached through a link back up the tree the walk would
  // never end, and reached through several links to one folder (two in each
  // folder to the next one down) its files would come once for every way
  // there, exponentially many.
  void collectFolder(const String& folder, const String& extension, bool recursive,
                     std::unordered_set<std::string>& walked);

  std::vector<String> paths_;
};
