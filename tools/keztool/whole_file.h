#pragma once
// keztool's writes of whole files at paths the user names, and its reads of
// whole streams with a bound on their length.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Writes size bytes into the file at path, a path of the system taken as it
// stands (relative to the current folder): a file whose name differs only in
// letter case is another file. Whole or not at all: written aside, under a
// name no file has yet (path with ".tmp", else with ".tmp1", ".tmp2" and so
// on; a file name too long to take them gives up as many bytes at its end),
// and put in place only when every byte was taken, so that a failed
// write leaves the file that was there (or none) and no file of the user's
// is written over but the one named. Something other than a file in path's
// place is refused. opened, where given, tells whether the aside file could
// be made.
bool writeWholeFile(const std::string& path, const char* bytes, std::size_t size, bool* opened = nullptr);

enum class StreamRead { whole, failed, tooLong };

// Appends what is left of the stream to out, reading no further than one
// byte past limit bytes: a stream with more than limit bytes (one that
// never ends, too) gives tooLong at once, with at most limit + 1 bytes in
// out, and is not read to its end. failed when the stream reported an
// error.
StreamRead readWholeStream(std::FILE* in, std::size_t limit, std::vector<std::uint8_t>& out);
