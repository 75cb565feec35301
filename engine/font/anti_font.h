#pragma once
// The picture font: one row of glyphs for the characters from the space
// upward, separated by marker columns in row 0 (palette index of magenta),
// each glyph kept as a ZAR picture and tinted by the font colour through
// its palette's multiply colour.

#include <vector>

#include "engine/font/font.h"

class ImageZAR;

class AntiFont : public Font {
 public:
  // A new font with one reference, cut from an 8-bit palette image and an
  // 8-bit grey (alpha) image of the same size. Never null: a picture that
  // cannot be cut gives a font named "failed" without glyphs.
  static AntiFont* create(const String& name, const String& path, Image* palette, Image* grey,
                          bool removeAlphaBlack);
  ~AntiFont() override;
  AntiFont(const AntiFont&) = delete;
  AntiFont& operator=(const AntiFont&) = delete;

  String className() const override { return "AntiFont"; }
  std::int32_t getWidth() override { return width_; }
  std::int32_t getHeight() override { return height_; }
  Point charSize(char c) override;
  std::int32_t drawChar(Image* image, Point at, char c, const Rect* clip) override;
  std::int32_t drawString(Image* image, Point at, const String& text, const Rect* clip) override;
  void setColor(const ColorVector& colour) override { color_ = colour; }
  ColorVector getColor() override { return color_; }
  String getName() override { return name_; }
  String getPath() override { return path_; }
  FontRenderData* getRenderData() override { return renderData_; }
  void setRenderData(FontRenderData* data) override { renderData_ = data; }

  // Entry i is the glyph of character 32 + i, or null.
  const std::vector<ImageZAR*>& glyphs() const { return glyphs_; }
  // The glyph a character draws with: its own, else for a letter the one of
  // the other case; null when there is none.
  ImageZAR* findGlyph(char c) const;

 private:
  AntiFont() = default;
  void cut(const String& name, const String& path, Image* palette, Image* grey, bool removeAlphaBlack);

  std::vector<ImageZAR*> glyphs_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  ColorVector color_{1.0f, 1.0f, 1.0f};
  String name_ = "failed";
  String path_ = "failed";
  FontRenderData* renderData_ = nullptr;
};
