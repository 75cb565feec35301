// A sprite file's record headers are read in blocks (readSpriteHeader):
// every header, stored form or not, must be accepted or refused as the
// byte-at-a-time header reader and a comparison decide, and an accepted one
// must leave the stream where that reader leaves it.

#include "engine/sprite/sprite_header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/file/ram_file.h"
#include "engine/stream/binary_header.h"
#include "engine/stream/binary_stream.h"
#include "engine/string/string.h"

namespace {

// Acceptance is compared for every header, but position and failed count only where the reference
// reader accepts.
struct HeaderOutcome {
  bool accepted = false;
  std::int32_t position = 0;
  bool failed = false;
};

// Reads one header from the bytes, then tells where the file stands.
template <typename Read>
HeaderOutcome headerOutcome(std::string bytes, Read read) {
  auto* file = new RamFile;
  file->open(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  // This reference is held across the stream's scope, so the file is still there for tell() once
  // the stream has gone.
  file->retain();
  HeaderOutcome outcome;
  {
    BIStream stream(false, file);
    outcome.accepted = read(stream);
    outcome.failed = stream.failed();
  }
  outcome.position = file->tell();
  file->release();
  return outcome;
}

TEST(SpriteHeader, DecidesEveryHeaderAsTheHeaderReader) {
  // A one-byte string holding NUL; a "\0" literal would convert to an empty string and add no
  // terminator.
  const std::string z(1, '\0');
  struct Expected {
    const char* tag;
    std::int32_t version;
  };
  const std::vector<Expected> expected = {{"<spranim>", 1}, {"<spranim_img>", 1}, {"<sprite>", 4}};
  std::vector<std::string> headers;
  for (const Expected& e : expected) {
    const std::string tag = e.tag;
    const std::string digit = std::to_string(e.version);
    std::string upper = tag;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Version texts in several spellings. For version 4, "04" is the same number, "499" is
    // another, and the bare NUL leaves the text empty. No verdicts are listed, since the reference
    // reader supplies them.
    const std::vector<std::string> fields = {
        digit + z,       "0" + digit + z,  "00" + digit + z, "+" + digit + z, " " + digit + z,
        digit + "x" + z, digit + "99" + z, "0001" + z,       "5" + z,         z,
        " " + z,         "-" + digit + z,  "12" + z};
    for (const std::string& field : fields) {
      headers.push_back(tag + z + field + "tail");
      headers.push_back(upper + z + field + "tail");
    }
    headers.push_back(tag + "x" + z + digit + z);
    headers.push_back(tag.substr(0, 4) + z + digit + z + "padding");
    headers.push_back(std::string(30, 'a'));
    // Every cut of the stored form.
    const std::string stored = tag + z + digit + z;
    // For "<sprite>" the stored form is 8 + 1 + 1 + 1 = 11 bytes, so the cuts keep 0 to 10 of
    // them. The next line cuts a two-digit version instead: nothing, "4", "40", then "40" with its
    // NUL.
    for (std::size_t cut = 0; cut < stored.size(); ++cut) headers.push_back(stored.substr(0, cut));
    for (std::size_t cut = 0; cut <= 3; ++cut) headers.push_back(tag + z + (digit + "0" + z).substr(0, cut));
  }
  // The switch is shared by the whole process. Only EXPECT checks follow, so a mismatch cannot
  // leave the test before the old value is put back.
  const std::int32_t saved = String::caseSensitive;
  for (const std::int32_t caseSensitive : {1, 0}) {
    String::caseSensitive = caseSensitive;
    // Headers built for one tag are tried against the other two as well, so "<spranim_img>" also
    // meets a reader that wants "<spranim>".
    for (const Expected& e : expected) {
      for (const std::string& bytes : headers) {
        SCOPED_TRACE(testing::Message()
                     << e.tag << " case " << caseSensitive << " bytes " << testing::PrintToString(bytes));
        const HeaderOutcome want = headerOutcome(bytes, [&](BIStream& stream) {
          BinaryHeader header;
          header.read(stream);
          return header.tag == e.tag && header.version == e.version;
        });
        const HeaderOutcome got = headerOutcome(
            bytes, [&](BIStream& stream) { return readSpriteHeader(stream, e.tag, e.version); });
        EXPECT_EQ(got.accepted, want.accepted);
        if (want.accepted) {
          EXPECT_EQ(got.position, want.position);
          EXPECT_EQ(got.failed, want.failed);
        }
      }
    }
  }
  String::caseSensitive = saved;
}

}  // namespace
