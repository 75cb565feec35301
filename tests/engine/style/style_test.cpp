// The style's standard cursors: built from the style file's texts, a key
// that gives no cursor reported, a missing key or file giving none, and the
// style manager reading them from the file it loads.

#include <gtest/gtest.h>

#include <string>

#include "engine/gui/cursor.h"
#include "engine/image/image.h"
#include "engine/style/style.h"
#include "engine/style/style_manager.h"
#include "engine/text/dictionary.h"
#include "tests/engine/style/style_test_support.h"
#include "tests/support/report_capture.h"

namespace {

TEST_F(StylePictures, CursorsComeFromTheirKeys) {
  tree.write("gui/normal.bmp", style_test::bmp24(4, 4));
  tree.write("gui/wait.bmp", style_test::bmp24(2, 3));
  Dictionary file;
  ASSERT_TRUE(file.parse(
      "cursor_normal = {Cursor( gui/normal.bmp, Point( 1, 2 ) )}\n"
      "cursor_wait = {Cursor( gui/wait.bmp, Point( 0, 1 ) )}\n"
      "cursor_caret = {Cursor( gui/no_caret.bmp, Point( 0, 0 ) )}\n",
      "style.cfg"));
  Style style;
  ReportCapture warnings;
  style.loadCursors(file, "style.cfg");
  ASSERT_NE(style.normalCursor(), nullptr);
  EXPECT_EQ(style.normalCursor()->image()->width(), 4);
  EXPECT_EQ(style.normalCursor()->hotSpot(), Point(1, 2));
  ASSERT_NE(style.waitCursor(), nullptr);
  EXPECT_EQ(style.waitCursor()->image()->height(), 3);
  EXPECT_EQ(style.waitCursor()->hotSpot(), Point(0, 1));
  EXPECT_EQ(style.caretCursor(), nullptr);
  ASSERT_GE(warnings.count(), 1u);
  EXPECT_NE(warnings.last().find("cursor_caret"), std::string::npos) << warnings.last();

  // Loading again replaces what is held; keys that are not there give none,
  // quietly.
  Dictionary other;
  ASSERT_TRUE(other.parse("cursor_caret = {Cursor( gui/wait.bmp, Point( 1, 1 ) )}\n", "other.cfg"));
  warnings.clear();
  style.loadCursors(other, "other.cfg");
  EXPECT_EQ(warnings.count(), 0u);
  EXPECT_EQ(style.normalCursor(), nullptr);
  EXPECT_EQ(style.waitCursor(), nullptr);
  ASSERT_NE(style.caretCursor(), nullptr);
  EXPECT_EQ(style.caretCursor()->hotSpot(), Point(1, 1));
}

// Style files may quote the picture's path, as they quote other texts.
TEST_F(StylePictures, AQuotedPathGivesTheCursor) {
  tree.write("gui/quoted.bmp", style_test::bmp24(2, 2));
  Dictionary file;
  ASSERT_TRUE(file.parse("cursor_normal = {Cursor( \"gui/quoted.bmp\", Point( 1, 0 ) )}\n", "style.cfg"));
  Style style;
  ReportCapture warnings;
  style.loadCursors(file, "style.cfg");
  ASSERT_NE(style.normalCursor(), nullptr);
  EXPECT_EQ(style.normalCursor()->image()->width(), 2);
  EXPECT_EQ(style.normalCursor()->hotSpot(), Point(1, 0));
  EXPECT_EQ(warnings.count(), 0u);
}

TEST_F(StylePictures, MalformedCursorTextsAreReported) {
  Dictionary file;
  ASSERT_TRUE(file.parse("cursor_normal = {Cursor( gui/x.bmp, Point( 1 ) )}\n", "style.cfg"));
  Style style;
  ReportCapture warnings;
  style.loadCursors(file, "style.cfg");
  EXPECT_EQ(style.normalCursor(), nullptr);
  ASSERT_EQ(warnings.count(), 1u);
  EXPECT_NE(warnings.last().find("cursor_normal"), std::string::npos) << warnings.last();
}

TEST_F(StylePictures, TheStyleManagerReadsTheCursorsOfItsFile) {
  tree.write("gui/manager_arrow.bmp", style_test::bmp24(5, 5));
  tree.write("gui/def_style.cfg", "cursor_normal = {Cursor( gui/manager_arrow.bmp, Point( 2, 2 ) )}\r\n");
  StyleManager manager;
  ReportCapture warnings;
  ASSERT_TRUE(manager.loadStyle("gui/def_style.cfg"));
  Style* style = manager.findStyle(String());
  ASSERT_NE(style, nullptr);
  ASSERT_NE(style->normalCursor(), nullptr);
  EXPECT_EQ(style->normalCursor()->hotSpot(), Point(2, 2));
  EXPECT_EQ(style->caretCursor(), nullptr);
  EXPECT_EQ(warnings.count(), 0u);
  // The style the manager builds answers to its own name; other names
  // find nothing.
  EXPECT_EQ(style->name, "defaultStyle");
  EXPECT_EQ(manager.findStyle("defaultStyle"), style);
  EXPECT_EQ(manager.findStyle("otherStyle"), nullptr);
  // No file: a style all the same, without cursors.
  StyleManager without;
  ASSERT_TRUE(without.loadStyle("gui/none.cfg"));
  ASSERT_NE(without.findStyle(String()), nullptr);
  EXPECT_EQ(without.findStyle(String())->normalCursor(), nullptr);
}

// A style named by an empty text is the default style file's, so that an
// emptied style key in kez.cfg still gives the windows their cursors.
TEST_F(StylePictures, AnEmptyStylePathReadsTheDefaultStyleFile) {
  tree.write("gui/default_arrow.bmp", style_test::bmp24(3, 3));
  tree.write("gui/def_style.cfg", "cursor_normal = {Cursor( gui/default_arrow.bmp, Point( 1, 0 ) )}\r\n");
  StyleManager manager;
  ReportCapture warnings;
  ASSERT_TRUE(manager.loadStyle(String()));
  Style* style = manager.findStyle(String());
  ASSERT_NE(style, nullptr);
  ASSERT_NE(style->normalCursor(), nullptr);
  EXPECT_EQ(style->normalCursor()->hotSpot(), Point(1, 0));
  EXPECT_EQ(warnings.count(), 0u);
}

// A mistake further down a style file (a file cut off in a quoted text, an
// unknown directive, a file that includes itself) ends its parse there, but
// what was read before it stands: the cursors named above the mistake are
// the style's, and the file is not said to be unreadable.
TEST_F(StylePictures, AMistakeLaterInTheFileKeepsTheCursorsBeforeIt) {
  tree.write("gui/kept_arrow.bmp", style_test::bmp24(3, 2));
  const struct {
    const char* mistake;
    const char* rest;
    const char* told;
  } cases[] = {
      {"cut off in a quote", "cursor_wait = \"Cursor( gui/kept_arrow.bmp, Po", "expected \""},
      {"unknown directive", "#inclde other.cfg\r\n", "invalid #command"},
      {"includes itself", "#include gui/mods/kept.cfg\r\n", "#include loop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mistake);
    const std::string path = "gui/mods/kept.cfg";
    tree.write(path,
               std::string("cursor_normal = {Cursor( gui/kept_arrow.bmp, Point( 2, 1 ) )}\r\n") + c.rest);
    StyleManager manager;
    ReportCapture warnings;
    ASSERT_TRUE(manager.loadStyle(path.c_str()));
    Style* style = manager.findStyle(String());
    ASSERT_NE(style, nullptr);
    ASSERT_NE(style->normalCursor(), nullptr);
    EXPECT_EQ(style->normalCursor()->hotSpot(), Point(2, 1));
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_NE(warnings.last().find(c.told), std::string::npos) << warnings.last();
  }
}

// A modder who mistypes a cursor in a style file is told which file, which
// key and what the key holds, whatever the mistake.
TEST_F(StylePictures, ACursorThatGivesNoneIsReportedWithItsFile) {
  tree.write("gui/mistake_arrow.bmp", style_test::bmp24(2, 2));
  const struct {
    const char* mistake;
    const char* key;
    const char* value;
  } cases[] = {
      {"misspelt word", "cursor_normal", "Cursr( gui/mistake_arrow.bmp, Point( 0, 0 ) )"},
      {"missing picture", "cursor_caret", "Cursor( gui/mistake_arow.bmp, Point( 0, 0 ) )"},
      {"hot spot not a number", "cursor_wait", "Cursor( gui/mistake_arrow.bmp, Point( x, 0 ) )"},
      {"missing bracket", "cursor_normal", "Cursor( gui/mistake_arrow.bmp, Point( 0, 0 )"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mistake);
    const std::string path = "gui/mods/mistake.cfg";
    tree.write(path, std::string(c.key) + " = {" + c.value + "}\r\n");
    StyleManager manager;
    ReportCapture warnings;
    ASSERT_TRUE(manager.loadStyle(path.c_str()));
    ASSERT_EQ(warnings.count(), 1u);
    const std::string& text = warnings.last();
    EXPECT_NE(text.find(path + ": "), std::string::npos) << text;
    EXPECT_NE(text.find(c.key), std::string::npos) << text;
    EXPECT_NE(text.find(c.value), std::string::npos) << text;
  }
}

// Style files come with mods: a cursor picture is opened from the data
// folders only. A path reaching outside them is refused with the data-path
// warning naming the style file, and that cursor is none; plain relative
// names, with either separator, still give theirs.
TEST_F(StylePictures, ACursorPictureOutsideTheDataFoldersIsRefused) {
  fileManager.setSearchPath(tree.deviceRoot() + "data/");
  tree.write("data/gui/inside_arrow.bmp", style_test::bmp24(2, 2));
  tree.write("data/gui/backslash_arrow.bmp", style_test::bmp24(2, 2));
  tree.write("outside_arrow.bmp", style_test::bmp24(2, 2));
  const std::string outside = tree.path("outside_arrow.bmp");
  // The pictures as the file spells them: a backslash is written doubled.
  const struct {
    std::string picture;
    bool refused;
  } cases[] = {
      {"gui/inside_arrow.bmp", false},    {"gui\\\\backslash_arrow.bmp", false},
      {"../outside_arrow.bmp", true},     {"gui/../../outside_arrow.bmp", true},
      {"..\\\\outside_arrow.bmp", true},   {outside, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    const std::string path = "gui/mods/outside.cfg";
    tree.write("data/" + path, "cursor_normal = {Cursor( \"" + c.picture + "\", Point( 0, 0 ) )}\r\n");
    StyleManager manager;
    ReportCapture warnings;
    ASSERT_TRUE(manager.loadStyle(path.c_str()));
    const Style* style = manager.findStyle(String());
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->normalCursor() == nullptr, c.refused);
    const std::string refusal = "Cursor picture outside the data folders refused: " + path + ": ";
    EXPECT_EQ(warnings.countContaining(refusal), c.refused ? 1u : 0u);
    if (!c.refused) {
      EXPECT_TRUE(warnings.empty()) << (warnings.empty() ? std::string() : warnings.last());
    }
  }
}

}  // namespace
