#include "tools/keztool/sample_font.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/image/image32.h"
#include "tools/keztool/sample_art.h"

namespace {

// Seven rows of five cells per character; characters missing here get a
// blank glyph. Lower-case letters need none: the font falls back to the
// upper-case glyphs.
struct GlyphShape {
  char character;
  const char* rows[7];
};

const GlyphShape shapes[] = {
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    {'\'', {"..#..", "..#..", ".....", ".....", ".....", ".....", "....."}},
    {'(', {"...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#."}},
    {')', {".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#..."}},
    {',', {".....", ".....", ".....", ".....", ".....", "..#..", ".#..."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".....", "..#.."}},
    {'/', {"....#", "...#.", "...#.", "..#..", ".#...", ".#...", "#...."}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {':', {".....", "..#..", ".....", ".....", ".....", "..#..", "....."}},
    {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
};

const GlyphShape* findShape(char c) {
  for (const GlyphShape& shape : shapes)
    if (shape.character == c) return &shape;
  return nullptr;
}

constexpr char firstCharacter = ' ';
constexpr char lastCharacter = 'Z';
// A row above the glyphs for the markers, the seven rows, a row for the
// shadow and one of spacing.
constexpr int gridHeight = 10;
constexpr int gridTop = 1;

}  // namespace

SampleFile sampleFontFile(const char* path, int scale) {
  // Glyph widths in grid cells: five, a shadow column and the marker; the
  // space and the characters without a shape are narrower.
  std::vector<int> widths;
  for (char c = firstCharacter; c <= lastCharacter; ++c) widths.push_back(findShape(c) ? 7 : 4);
  int cells = 0;
  for (int w : widths) cells += w;

  // Starts as transparent black, which the glyphs leave wherever they are
  // empty.
  Image32* picture = Image32::create(Point(cells * scale, gridHeight * scale));
  auto fill = [&](int cellX, int cellY, Color32 colour) {
    for (int y = 0; y < scale; ++y)
      for (int x = 0; x < scale; ++x) picture->setPixel(Point(cellX * scale + x, cellY * scale + y), colour);
  };
  const Color32 ink = Color32::rgb(255, 255, 255);
  // Dark enough to be drawn as the picture's shadow colour.
  const Color32 shade = Color32::rgb(0, 0, 0, 160);
  // The marker is exact magenta and fully transparent: it parts the glyphs
  // without ever being drawn.
  const Color32 marker = Color32::rgb(255, 0, 255, 0);
  int left = 0;
  for (char c = firstCharacter; c <= lastCharacter; ++c) {
    const int width = widths[static_cast<std::size_t>(c - firstCharacter)];
    if (const GlyphShape* shape = findShape(c)) {
      // The shadow first, one cell down and right, then the ink over it.
      for (int row = 0; row < 7; ++row)
        for (int column = 0; column < 5; ++column)
          if (shape->rows[row][column] == '#') fill(left + column + 1, gridTop + row + 1, shade);
      for (int row = 0; row < 7; ++row)
        for (int column = 0; column < 5; ++column)
          if (shape->rows[row][column] == '#') fill(left + column, gridTop + row, ink);
    }
    // Only the top pixel row carries the marker; the rest of that cell
    // stays transparent.
    picture->setPixel(Point((left + width) * scale - 1, 0), marker);
    left += width;
  }
  SampleFile file{path, targaBytes(path, *picture)};
  picture->release();
  return file;
}
