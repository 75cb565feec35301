/*
 * Pins down the values the engine's colours take as bytes, floats, text and stored lists. Tables
 * of inputs and expected results cover the conversions between Color32 and ColorVector and the
 * parsing of text. The list tests write through a BOStream into a StringFile, then read that same
 * file back or feed it damaged bytes, and check the stream's fail state together with the
 * warnings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/file/string_file.h"
#include "engine/image/color32.h"
#include "engine/image/color_vector.h"
#include "engine/stream/binary_stream.h"
#include "engine/string/string.h"
#include "engine/text/text_input_stream.h"
#include "tests/engine/image/image_test_util.h"

namespace {

using image_test::bytesOf;
using image_test::stringOf;

TEST(Color32, BytesLieBlueGreenRedAlphaAndReadAsOneWord) {
  // In the word alpha is the top byte and blue the lowest. The memcpy into asWord gives the same
  // number on a little-endian machine, where the first byte in memory is the lowest.
  Color32 c = Color32::rgb(0x11, 0x22, 0x33, 0x44);
  std::uint8_t raw[4];
  std::memcpy(raw, &c, 4);
  EXPECT_EQ(raw[0], 0x33);
  EXPECT_EQ(raw[1], 0x22);
  EXPECT_EQ(raw[2], 0x11);
  EXPECT_EQ(raw[3], 0x44);
  EXPECT_EQ(c.word(), 0x44112233u);
  std::uint32_t asWord;
  std::memcpy(&asWord, &c, 4);
  EXPECT_EQ(asWord, 0x44112233u);
  EXPECT_EQ(Color32::fromWord(0x44112233u), c);
}

TEST(Color32, StandardColours) {
  struct Case {
    const char* name;
    Color32 colour;
    std::uint8_t b, g, r;
    ColorVector vector;
    float vr, vg, vb;
  };
  // The byte columns run blue, green, red and the float columns red, green, blue. Grey is 127
  // beside 0.5 because 0.5 * 255 = 127.5 is cut down, not rounded.
  const Case cases[] = {
      {"black", Color32::black, 0, 0, 0, ColorVector::black, 0, 0, 0},
      {"white", Color32::white, 255, 255, 255, ColorVector::white, 1, 1, 1},
      {"grey", Color32::grey, 127, 127, 127, ColorVector::grey, 0.5f, 0.5f, 0.5f},
      {"red", Color32::red, 0, 0, 255, ColorVector::red, 1, 0, 0},
      {"green", Color32::green, 0, 255, 0, ColorVector::green, 0, 1, 0},
      {"blue", Color32::blue, 255, 0, 0, ColorVector::blue, 0, 0, 1},
      {"yellow", Color32::yellow, 0, 255, 255, ColorVector::yellow, 1, 1, 0},
      {"cyan", Color32::cyan, 255, 255, 0, ColorVector::cyan, 0, 1, 1},
      {"magenta", Color32::magenta, 255, 0, 255, ColorVector::magenta, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.colour, (Color32{c.b, c.g, c.r, 255}));
    EXPECT_EQ(c.vector, (ColorVector{c.vr, c.vg, c.vb}));
  }
}

TEST(Color32, GreyLevel) {
  struct Case {
    Color32 colour;
    int grey;
  };
  // (183 g + 54 r + 19 b) / 256, rounding down: a full channel alone gives
  // 255 × weight / 256.
  const Case cases[] = {
      {Color32::red, 53},  {Color32::green, 182},
      {Color32::blue, 18}, {Color32::white, 255},
      {Color32::black, 0}, {Color32::rgb(100, 150, 200), (183 * 150 + 54 * 100 + 19 * 200) / 256},
  };
  // The weights add up to 256, so white keeps its 255. Red alone gives 54 * 255 / 256 = 53.8,
  // hence 53, and the mixed colour gives 36650 / 256, hence 143.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grey);
    EXPECT_EQ(c.colour.greyLevel(), c.grey);
  }
}

TEST(ColorVector, FloatToByteTruncatesTowardZeroAndClamps) {
  struct Case {
    float in;
    int out;
  };
  // 0.999 * 255 is 254.7 and gives 254. The huge values, infinity and NaN have no int to convert
  // to, and C++ leaves such a conversion undefined, so they must be dealt with before the cast.
  const Case cases[] = {{0.0f, 0},
                        {1.0f, 255},
                        {0.999f, 254},
                        {-0.5f, 0},
                        {1.5f, 255},
                        {0.5f, 127},
                        {0.2f, 51},
                        {0.0039f, 0},
                        {-1e30f, 0},
                        {1e30f, 255},
                        {std::numeric_limits<float>::quiet_NaN(), 0},
                        {std::numeric_limits<float>::infinity(), 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ColorVector::toByte(c.in), c.out);
  }
  EXPECT_EQ(ColorVector::fromByte(0), 0.0f);
  EXPECT_EQ(ColorVector::fromByte(255), 1.0f);
  EXPECT_EQ(ColorVector::fromByte(128), 0.501960813999176f);
  // This is 254 times the float nearest to 1 / 255, one float step above 254 / 255 itself. A
  // fromByte that divided instead would fail here.
  EXPECT_EQ(ColorVector::fromByte(254), 0.9960784912109375f);
  // Bytes survive the trip through floats.
  for (int v = 0; v < 256; ++v) {
    SCOPED_TRACE(v);
    // toByte cuts off the fraction, so a fromByte result slightly too small could come back as v -
    // 1.
    EXPECT_EQ(ColorVector::toByte(ColorVector::fromByte(static_cast<std::uint8_t>(v))), v);
  }
  // The vector lists red first and Color32 blue first, so the 255 moves to third place; the 9 is
  // passed through as alpha.
  EXPECT_EQ((ColorVector{1.0f, 0.5f, 0.0f}.toColor32(9)), (Color32{0, 127, 255, 9}));
  EXPECT_EQ(ColorVector::fromColor32(Color32::yellow), ColorVector::yellow);
}

TEST(Color32, Unpremultiply) {
  struct Case {
    Color32 in;
    std::uint8_t alpha;
    Color32 out;
    std::uint8_t alphaAfter;
  };
  // The alpha argument counts, not the colour's own 9, and it is updated in place. In the first
  // case it is below the largest channel and rises to 120, so 40 becomes 40 * 255 / 120 = 85.
  // Alpha 255 leaves the colour untouched and 0 gives black. In the last case 10 * 255 / 128 is
  // 19.9 and must give 20.
  const Case cases[] = {
      {Color32{40, 80, 120, 9}, 100, Color32{85, 170, 255, 255}, 120},
      {Color32{40, 80, 120, 9}, 255, Color32{40, 80, 120, 9}, 255},
      {Color32{40, 80, 120, 9}, 0, Color32::black, 0},
      {Color32{10, 20, 30, 0}, 128, Color32{20, 40, 60, 255}, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alpha);
    std::uint8_t alpha = c.alpha;
    EXPECT_EQ(c.in.unpremultiply(alpha), c.out);
    EXPECT_EQ(alpha, c.alphaAfter);
  }
}

void expectNear(const ColorVector& got, const ColorVector& want) {
  EXPECT_NEAR(got.r, want.r, 1e-6f);
  EXPECT_NEAR(got.g, want.g, 1e-6f);
  EXPECT_NEAR(got.b, want.b, 1e-6f);
}

TEST(ColorVector, ClampSpreadAndBrighten) {
  struct Case {
    const char* what;
    ColorVector in;
    ColorVector out;
  };
  // What a channel has beyond the range is shared out among those inside it: 1.5 is 0.5 too much,
  // so the other two gain 0.25 each. Below zero it is taken away, 0.1 each for -0.2. With no
  // channel inside, each is simply clamped.
  const Case spread[] = {
      {"inside", {0.2f, 0.5f, 1.0f}, {0.2f, 0.5f, 1.0f}},
      {"one above", {1.5f, 0.5f, 0.5f}, {1.0f, 0.75f, 0.75f}},
      {"two above", {1.5f, 1.5f, 0.0f}, {1.0f, 1.0f, 1.0f}},
      {"one below", {-0.2f, 0.5f, 0.5f}, {0.0f, 0.4f, 0.4f}},
      {"all outside", {2.0f, -1.0f, 3.0f}, {1.0f, 0.0f, 1.0f}},
  };
  for (const Case& c : spread) {
    SCOPED_TRACE(c.what);
    expectNear(c.in.clampSpread(), c.out);
  }
  // An amount of 0 does not scale but still spreads the excess: 1.2 gives 0.1 to each of the
  // others. An amount of -1 halves the channels and 0.5 multiplies them by 1.5.
  expectNear((ColorVector{1.2f, 0.5f, 0.5f}.brighten(0)), ColorVector{1.0f, 0.6f, 0.6f});
  expectNear((ColorVector{0.8f, 0.5f, 0.2f}.brighten(-1)), ColorVector{0.4f, 0.25f, 0.1f});
  expectNear((ColorVector{0.4f, 0.2f, 0.1f}.brighten(0.5f)), ColorVector{0.6f, 0.3f, 0.15f});
}

TEST(ColorVector, ReadsItsTextForms) {
  struct Case {
    const char* text;
    bool ok;
    ColorVector colour;
  };
  // Values that none of the accepted texts gives, so a refused text that changed the colour would
  // show.
  const ColorVector untouched{0.25f, 0.125f, 0.0625f};
  // ColorVector takes its numbers as they are, while Color takes whole numbers and divides by 255
  // without clamping, so 510 gives 2. Blanks are accepted between the parentheses but not before
  // the name.
  const Case cases[] = {
      {"ColorVector( 0.2, 0.2, 1 )", true, {0.2f, 0.2f, 1.0f}},
      {"ColorVector(1,0.5,0)", true, {1.0f, 0.5f, 0.0f}},
      {"ColorVector( -1.5 , 2 ,\t3 )", true, {-1.5f, 2.0f, 3.0f}},
      {"Color(255, 0, 0)", true, {1.0f, 0.0f, 0.0f}},
      {"Color(510, 0, 0)", true, {2.0f, 0.0f, 0.0f}},
      {"Color(255,128,0)", true, {1.0f, 0.501960813999176f, 0.0f}},
      {"Colour(1, 0, 0)", false, untouched},
      {"ColorVectorXY(1, 0, 0)", false, untouched},
      {" ColorVector(1, 0, 0)", false, untouched},
      {"ColorVector(1, 0, 0", false, untouched},
      {"ColorVector(1, 0, 0]", false, untouched},
      {"ColorVector(1; 0, 0)", false, untouched},
      {"ColorVector(x, 0, 0)", false, untouched},
      {"Color(1.5, 0, 0)", false, untouched},
      {"ColorVector", false, untouched},
      {"", false, untouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ColorVector colour = untouched;
    EXPECT_EQ(readColorVector(String(c.text), colour), c.ok);
    EXPECT_EQ(colour, c.colour);
  }
}

TEST(ColorVector, AMissingClosingParenthesisIsPutBack) {
  TIStringStream in("ColorVector( 1, 0, 0 ] tail");
  ColorVector colour = ColorVector::grey;
  readColorVector(in, colour);
  EXPECT_TRUE(in.failed());
  EXPECT_EQ(colour, ColorVector::grey);
  // The failed read left the stream in its fail state, which has to be cleared before the next
  // character can be read.
  in.clearState();
  char next = 0;
  in >> next;
  EXPECT_EQ(next, ']');
}

TEST(ColorVector, ReadingStopsAfterTheColour) {
  TIStringStream in("ColorVector( 0.5, 0.25, 1 ) next");
  ColorVector colour;
  readColorVector(in, colour);
  EXPECT_FALSE(in.failed());
  EXPECT_EQ(colour, (ColorVector{0.5f, 0.25f, 1.0f}));
  String word;
  in >> word;
  EXPECT_STREQ(word.text(), "next");
}

// The colour list the file holds from its start reads back whole.
void expectListReadsBack(StringFile& file, const std::vector<Color32>& colours) {
  BIStream in(true, &file);
  // The file has just been written, so reading has to start again from its beginning.
  in.seek(0);
  std::vector<Color32> back;
  readColorList(in, back);
  EXPECT_FALSE(in.failed());
  EXPECT_EQ(back, colours);
}

TEST(Color32, ListBinaryFormRoundTrip) {
  const std::vector<Color32> colours = {Color32::rgb(1, 2, 3, 4), Color32::magenta};
  auto* file = new StringFile;
  BOStream out(true, file);
  writeColorList(out, colours);
  EXPECT_FALSE(out.failed());
  // The count 2 comes first as four bytes, lowest first, then each colour as blue, green, red,
  // alpha: rgb(1, 2, 3, 4) is stored as 3, 2, 1, 4.
  const std::vector<std::uint8_t> golden = {2, 0, 0, 0, 3, 2, 1, 4, 255, 0, 255, 255};
  EXPECT_EQ(bytesOf(file->string()), golden);

  expectListReadsBack(*file, colours);
  file->release();
}

// A list longer than a read takes is refused by the writer too (warning,
// fail bit, nothing written): stored whole, it read back as nothing.
TEST(Color32, ListWriteRefusesMoreValuesThanAReadTakes) {
  // The limit itself must still pass; one more must fail.
  for (const std::uint32_t count : {maxColorListLength, maxColorListLength + 1}) {
    SCOPED_TRACE(count);
    image_test::WarningCapture warnings;
    const std::vector<Color32> colours(count, Color32::cyan);
    auto* file = new StringFile;
    BOStream out(true, file);
    writeColorList(out, colours);
    const bool fits = count <= maxColorListLength;
    EXPECT_EQ(out.failed(), !fits);
    EXPECT_EQ(warnings.texts().size(), fits ? 0u : 1u);
    if (fits) {
      expectListReadsBack(*file, colours);
    } else {
      // Not even the count may reach the file, or a reader would find a list with no colours
      // behind it.
      EXPECT_EQ(file->size(), 0);
    }
    file->release();
  }
}

TEST(Color32, ListReadRefusesCountsTheDataCannotHold) {
  image_test::WarningCapture warnings;
  const std::vector<std::uint8_t> tooMany = {0x01, 0x00, 0x01, 0x00};  // 65537
  // The count of 3 needs 12 bytes and only 4 follow.
  const std::vector<std::uint8_t> pastEnd = {3, 0, 0, 0, 1, 2, 3, 4};
  for (const auto& bytes : {tooMany, pastEnd}) {
    auto* file = new StringFile(stringOf(bytes));
    BIStream in(false, file);
    // Starts with seven colours, so the empty check below shows that a refused read clears the
    // list.
    std::vector<Color32> colours(7);
    readColorList(in, colours);
    EXPECT_TRUE(in.failed());
    EXPECT_TRUE(colours.empty());
  }
  EXPECT_EQ(warnings.texts().size(), 2u);
}

}  // namespace
