/*
 * Turns three dictionary entries into cursors the style holds by reference, each load releasing
 * the previous ones.
 */
#include "engine/style/style.h"

#include "engine/gui/cursor.h"
#include "engine/report/error_record.h"
#include "engine/style/cursor_text.h"
#include "engine/text/dictionary.h"

namespace {

// Takes over the caller's reference to made without retaining it; null just empties the slot.
void replace(Cursor*& held, Cursor* made) {
  if (held) held->release();
  held = made;
}

}  // namespace

Style::~Style() {
  replace(normalCursor_, nullptr);
  replace(caretCursor_, nullptr);
  replace(waitCursor_, nullptr);
}

void Style::loadCursors(const Dictionary& file, const String& path) {
  const struct {
    const char* key;
    Cursor*& cursor;
  } cursors[] = {{"cursor_normal", normalCursor_}, {"cursor_caret", caretCursor_}, {"cursor_wait", waitCursor_}};
  for (const auto& entry : cursors) {
    const String text = file.Find(entry.key);
    Cursor* made = text.isEmpty() ? nullptr : loadCursorText(text, path.text());
    // Find answers empty for a missing key and an empty value alike, so neither is reported.
    if (!text.isEmpty() && !made) {
      reportWarning("style", __LINE__, "%s: Cursor %s gives no cursor: %s", path.text(), entry.key,
                    text.text());
    }
    // Runs for null too, so a reload without the key drops the earlier cursor.
    replace(entry.cursor, made);
  }
}
