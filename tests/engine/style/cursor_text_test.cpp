// The cursor text of the style files: well-formed texts with and without
// white space and with numbers at the 32-bit limits, texts that miss a part,
// use another word or carry more after the end, and the cursor built from a
// cached picture, or none when the picture does not load.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/file/manager/file_manager.h"
#include "engine/format/image_format_manager.h"
#include "engine/gui/cursor.h"
#include "engine/image/image.h"
#include "engine/image/image_zar.h"
#include "engine/style/cursor_text.h"
#include "engine/text/text_input_stream.h"
#include "tests/engine/style/style_test_support.h"
#include "tests/support/report_capture.h"

namespace {

TEST(CursorText, ReadsWellFormedTexts) {
  const struct {
    const char* text;
    const char* path;
    Point hotSpot;
  } cases[] = {
      {"Cursor( gui/misc/cursor_arrow.zar, Point( 0, 0 ) )", "gui/misc/cursor_arrow.zar", Point(0, 0)},
      {"Cursor(a.zar,Point(3,8))", "a.zar", Point(3, 8)},
      {"  Cursor (  art/with space.zar  ,  Point ( -5 , 12 ) )  \r\n", "art/with space.zar", Point(-5, 12)},
      {"Cursor(\ta.tga,\r\nPoint(\t+7,\n9))", "a.tga", Point(7, 9)},
      {"Cursor( a.zar, Point( 2147483647, -2147483648 ) )", "a.zar", Point(2147483647, -2147483647 - 1)},
      // The stream's integers: a leading 0x is hexadecimal, a leading 0 octal.
      {"Cursor( a.zar, Point( 0x10, 010 ) )", "a.zar", Point(16, 8)},
      // A path in double quotes is the text between them, as it stands.
      {"Cursor( \"gui/misc/cursor_arrow.zar\", Point( 0, 0 ) )", "gui/misc/cursor_arrow.zar", Point(0, 0)},
      {"Cursor(\"a.zar\",Point(3,8))", "a.zar", Point(3, 8)},
      {"Cursor( \"art/a, b.zar\" , Point( 1, 2 ) )", "art/a, b.zar", Point(1, 2)},
      {"Cursor( \" spaced.zar \", Point( 1, 2 ) )", " spaced.zar ", Point(1, 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    String path;
    Point hotSpot(99, 99);
    ASSERT_TRUE(readCursorText(c.text, path, hotSpot));
    EXPECT_EQ(path, c.path);
    EXPECT_EQ(hotSpot, c.hotSpot);
  }
}

TEST(CursorText, RefusesMalformedTextsAndKeepsTheResults) {
  const std::string longPath(300, 'p');
  const std::string longText = "Cursor( " + longPath + ", Point( 1, 2 ) )";
  const std::string quotedLongText = "Cursor( \"" + longPath + "\", Point( 1, 2 ) )";
  const char* const cases[] = {
      "",
      "   ",
      "Cursor",
      "Cursor(",
      "Cursor( a.zar",
      "Cursor( a.zar )",
      "Cursor( a.zar, )",
      "Cursor( a.zar, Point )",
      "Cursor( a.zar, Point( 1 ) )",
      "Cursor( a.zar, Point( 1, ) )",
      "Cursor( a.zar, Point( , 2 ) )",
      "Cursor( a.zar, Point( 1, 2 )",
      "Cursor( a.zar, Point( 1, 2 ",
      "Cursor( , Point( 1, 2 ) )",
      "Cursor(   , Point( 1, 2 ) )",
      "Cursor a.zar, Point( 1, 2 ) )",
      "Cursor( a.zar Point( 1, 2 ) )",
      "Cursor( a.zar, Point 1, 2 ) )",
      "Cursor( a.zar, Point( 1 2 ) )",
      // Other words.
      "cursor( a.zar, Point( 1, 2 ) )",
      "Cursors( a.zar, Point( 1, 2 ) )",
      "Cursor( a.zar, Pt( 1, 2 ) )",
      "Cursor( a.zar, Points( 1, 2 ) )",
      "Cursor( a.zar, Point( x, 2 ) )",
      "Cursor( a.zar, Point( 1.5, 2 ) )",
      "Cursor( a.zar, Point( -, 2 ) )",
      "Cursor[ a.zar, Point( 1, 2 ) ]",
      "ColorVector( 0.5, 0.5, 0.5 )",
      "{Cursor( a.zar, Point( 1, 2 ) )}",
      // More after the end.
      "Cursor( a.zar, Point( 1, 2 ) ) x",
      "Cursor( a.zar, Point( 1, 2 ) ))",
      "Cursor( a.zar, Point( 1, 2 ) ),",
      "Cursor( a.zar, Point( 1, 2, 3 ) )",
      // Numbers past the 32-bit range.
      "Cursor( a.zar, Point( 2147483648, 0 ) )",
      "Cursor( a.zar, Point( 0, -2147483649 ) )",
      "Cursor( a.zar, Point( 99999999999999999999999999, 0 ) )",
      // A path longer than any file name.
      longText.c_str(),
      quotedLongText.c_str(),
      // Quotes that do not close, enclose nothing or have more after them.
      "Cursor( \"a.zar, Point( 1, 2 ) )",
      "Cursor( \"a.zar\", Point( 1, 2 ) ) \"",
      "Cursor( \"\", Point( 1, 2 ) )",
      "Cursor( \"a.zar\" b, Point( 1, 2 ) )",
      "Cursor( \"a\"b.zar\", Point( 1, 2 ) )",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    String path("kept");
    Point hotSpot(4, 5);
    EXPECT_FALSE(readCursorText(text, path, hotSpot));
    EXPECT_EQ(path, "kept");
    EXPECT_EQ(hotSpot, Point(4, 5));
    EXPECT_EQ(loadCursorText(text), nullptr);
  }
}

TEST(CursorText, TheStreamFormStopsAfterTheCursor) {
  TIStringStream in("Cursor( a.zar, Point( 1, 2 ) ) next");
  String path;
  Point hotSpot;
  readCursorText(in, path, hotSpot);
  ASSERT_FALSE(in.failed());
  EXPECT_EQ(path, "a.zar");
  EXPECT_EQ(hotSpot, Point(1, 2));
  String rest;
  in >> rest;
  EXPECT_EQ(rest, "next");
  // A stream that has failed already reads nothing.
  readCursorText(in, path, hotSpot);
  EXPECT_TRUE(in.failed());
  EXPECT_EQ(path, "a.zar");
}

TEST_F(StylePictures, BuildsTheCursorFromTheCachedPicture) {
  tree.write("gui/arrow.bmp", style_test::bmp24(3, 2));
  Cursor* cursor = loadCursorText("Cursor( gui/arrow.bmp, Point( 2, 1 ) )");
  ASSERT_NE(cursor, nullptr);
  ASSERT_NE(cursor->image(), nullptr);
  EXPECT_EQ(cursor->image()->width(), 3);
  EXPECT_EQ(cursor->image()->height(), 2);
  EXPECT_EQ(cursor->hotSpot(), Point(2, 1));
  EXPECT_EQ(cursor->keyColor(), Color32::black);
  // The cache's own picture, not a copy.
  Image* cached = imageFormatManager.getImage("gui/arrow.bmp");
  EXPECT_EQ(cursor->image(), cached);
  cached->release();
  cursor->release();
}

TEST_F(StylePictures, NoCursorWhenThePictureDoesNotLoad) {
  tree.write("gui/broken.bmp", "BM this is not a picture");
  tree.write("gui/cut.bmp", style_test::bmp24(3, 2).substr(0, 60));
  tree.write("gui/empty.bmp", "");
  for (const char* text : {"Cursor( gui/missing.bmp, Point( 0, 0 ) )", "Cursor( gui/broken.bmp, Point( 0, 0 ) )",
                           "Cursor( gui/cut.bmp, Point( 0, 0 ) )", "Cursor( gui/empty.bmp, Point( 0, 0 ) )",
                           "Cursor( gui, Point( 0, 0 ) )"}) {
    SCOPED_TRACE(text);
    ReportCapture warnings;
    EXPECT_EQ(loadCursorText(text), nullptr);
  }
}

}  // namespace
