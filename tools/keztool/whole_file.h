#pragma once
// keztool's writes of whole files at paths the user names.

#include <cstddef>
#include <string>

// Writes size bytes into the file at path, a path of the system taken as it
// stands (relative to the current folder): a file whose name differs only in
// letter case is another file. Whole or not at all: written aside, under a
// name no file has yet (path with ".tmp", else with ".tmp1", ".tmp2" and so
// on), and put in place only when every byte was taken, so that a failed
// write leaves the file that was there (or none) and no file of the user's
// is written over but the one named. Something other than a file in path's
// place is refused. opened, where given, tells whether the aside file could
// be made.
bool writeWholeFile(const std::string& path, const char* bytes, std::size_t size, bool* opened = nullptr);
