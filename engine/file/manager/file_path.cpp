/*
 * Turns path text into its parts and back, working on the characters alone without looking at the
 * disk. Splitting and joining accept both separators, so they also work on a path that
 * normalisePath has not seen; joining adds '/' where a separator is missing.
 */
#include "engine/file/manager/file_path.h"

namespace {

bool isPathSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

String normalisePath(const String& path) {
  const std::uint32_t n = path.length();
  // Starting at 2 keeps the leading pair of a network path: "\\srv\a" becomes "\\srv/a".
  std::uint32_t from = (n >= 2 && path[0] == '\\' && path[1] == '\\') ? 2 : 0;
  std::uint32_t first = from;
  while (first < n && path[first] != '\\') ++first;
  // With nothing to replace, the path goes back as it came and no writable copy is made.
  if (first == n) return path;
  String result(path);
  char* text = result.writableText();
  for (std::uint32_t i = first; i < n; ++i) {
    if (text[i] == '\\') text[i] = '/';
  }
  return result;
}

void splitPath(const String& path, String* directory, String* name, String* extension) {
  const std::uint32_t n = path.length();
  if (n == 0) {
    if (directory) *directory = String();
    if (name) *name = String();
    if (extension) *extension = String();
    return;
  }
  std::int32_t lastSeparator = -1;
  std::int32_t lastDot = -1;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (isPathSeparator(path[i])) lastSeparator = static_cast<std::int32_t>(i);
    if (path[i] == '.') lastDot = static_cast<std::int32_t>(i);
  }
  // Without a separator, lastSeparator is -1 and the name starts at 0.
  const std::uint32_t nameStart = static_cast<std::uint32_t>(lastSeparator + 1);
  if (directory)
    *directory = lastSeparator >= 0 ? path.substr(0, static_cast<std::uint32_t>(lastSeparator)) : String();
  // A dot before nameStart belongs to a folder: "a.b/c" has its dot at 1 and its name at 4, so the
  // extension is empty.
  if (lastDot >= static_cast<std::int32_t>(nameStart)) {
    const std::uint32_t dot = static_cast<std::uint32_t>(lastDot);
    if (name) *name = path.substr(nameStart, dot - nameStart);
    if (extension) *extension = path.substr(dot + 1);
  } else {
    if (name) *name = path.substr(nameStart);
    if (extension) *extension = String();
  }
}

String makePath(const String& directory, const String& name, const String& extension) {
  String path(directory);
  const std::uint32_t n = directory.length();
  if (n > 0 && !isPathSeparator(directory[n - 1])) path.append("/");
  path.append(name);
  if (!extension.isEmpty()) {
    if (extension[0] != '.') path.append(".");
    path.append(extension);
  }
  return path;
}

bool isPlainName(const String& name) {
  if (name.isEmpty() || name == "." || name == "..") return false;
  return name.findFirstOf(String("/\\")) < 0;
}
