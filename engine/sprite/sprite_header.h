#pragma once
// The headers of a sprite file's records ("<sprite>", "<spranim>",
// "<spranim_img>"), read as a sprite file stores them: the tag and its 0
// byte in one block, then the version's digit and its 0 byte in another,
// instead of a byte at a time. A sprite has a header for every animation
// and two for each animation's pictures.

#include <cstdint>

class BIStream;

// Reads a record header and answers whether it names the tag at the
// version (0 to 9), deciding every header, stored form or not, as
// BinaryHeader::read and a comparison of its tag and version would: a
// header it accepts leaves the stream where that read leaves it. A header
// refused may have been read a few bytes further; the caller fails the
// stream then.
bool readSpriteHeader(BIStream& stream, const char* tag, std::int32_t version);
