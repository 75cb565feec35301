#pragma once
// A window style: the fonts, cursors and colours the windows draw with,
// found by name. So far the name and the three standard cursors.

#include "engine/object/object.h"

class Cursor;
class Dictionary;

class Style : public Object {
 public:
  explicit Style(const String& name = String()) : name(name) {}
  // Releases the cursors.
  ~Style() override;
  Style(const Style&) = delete;
  Style& operator=(const Style&) = delete;
  String className() const override { return "Style"; }

  // Builds the cursors of "cursor_normal", "cursor_caret" and "cursor_wait"
  // from their texts in the style file (see cursor_text.h), replacing the
  // ones held. A key that is there but gives no cursor is reported; a
  // missing key simply gives none. path is the file the dictionary came
  // from, named in the report so that a modder finds the mistake.
  void loadCursors(const Dictionary& file, const String& path);

  // The style's cursors (no new reference), or null.
  Cursor* normalCursor() const { return normalCursor_; }
  Cursor* caretCursor() const { return caretCursor_; }
  Cursor* waitCursor() const { return waitCursor_; }

  String name;

 private:
  Cursor* normalCursor_ = nullptr;
  Cursor* caretCursor_ = nullptr;
  Cursor* waitCursor_ = nullptr;
};
