#pragma once
// The body of a mission or saved-game file, brought into memory before its
// sections are parsed, so that the many small reads come from one buffer.
// Three layouts by version: from 20 on a length word L and a zlib stream
// that must inflate to exactly L bytes; from 5 to 19 a zlib stream without
// a length; below 5 the plain bytes to the end of the file. A body that
// claims more than it holds costs memory only as its bytes arrive.

#include <cstdint>
#include <vector>

class File;
class UncompressFile;

// The most bytes a body may hold: its parser reads it through a 32-bit
// memory file, and no mission comes near it.
constexpr std::int64_t maxMissionBodySize = std::int64_t{1} << 30;

// Reads L from the file's position and opens the zlib stream after it; the
// caller holds the one reference. Null, with a warning, for an L past
// maxMissionBodySize (a small stream may claim gigabytes that its reader
// would then take as the room its counts may fill), and null for a file that
// ends inside L.
UncompressFile* openMissionBody(File& file);
// Reads L from the file's position and inflates exactly L bytes; false for
// an L past maxMissionBodySize, a stream that gives fewer or more bytes, or
// one that is damaged or cut (its checksum unread).
bool inflateMissionBody(File& file, std::vector<std::uint8_t>& body);
// Inflates one zlib stream from the file's position to its end; false for a
// damaged or cut stream or one past maxMissionBodySize.
bool inflateUnsizedMissionBody(File& file, std::vector<std::uint8_t>& body);
// The bytes from the file's position to its end.
bool readPlainMissionBody(File& file, std::vector<std::uint8_t>& body);
