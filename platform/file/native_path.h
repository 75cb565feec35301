#pragma once
// How engine paths, written for a system with drive letters, backslashes and
// case-insensitive names, reach this file system.

#include <string>

namespace plat {

// The native path of an engine path below a device root:
// - every '\' becomes '/', in the root and in the path;
// - a path that begins with a separator is absolute and used as it is (the
//   root is not applied);
// - any other path is appended to the root;
// - drive paths ("c:..." and "/c:...") and network paths (two leading
//   separators) name nothing here and are refused, in the path and in the
//   root, as are paths holding a zero byte and paths of PATH_MAX characters
//   or more.
// An empty result stands for the current directory and becomes ".".
bool toNativePath(const std::string& root, const std::string& enginePath, std::string& out);

// Whether text begins with a drive ("c:" or "/c:", either separator).
bool isDrivePath(const std::string& text);
// Whether text begins with two separators.
bool isNetworkPath(const std::string& text);

// Data made on a system whose names ignore letter case may name a file in
// another case than the disk holds. Finds the native path whose components
// equal those of the given one regardless of ASCII letter case: components
// that exist as given are kept, any other is looked up in its directory
// (among several matches the smallest name in byte order wins). With
// allowMissingLast, a last component that is found in no case is kept as
// given (for creating it). A name written as a folder (with trailing
// separators, which are kept) finds no file. False when some component
// cannot be found.
bool findIgnoringCase(const std::string& native, bool allowMissingLast, std::string& out);

}  // namespace plat
