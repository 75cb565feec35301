#include "engine/style/cursor_text.h"

#include "engine/file/manager/file_manager.h"
#include "engine/format/image_format_manager.h"
#include "engine/gui/cursor.h"
#include "engine/image/image_zar.h"
#include "engine/text/text_input_stream.h"

namespace {

// Longer paths than a file name can be are not paths.
constexpr std::int32_t maxPathLength = 260;

bool isWhite(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool isWordCharacter(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

void skipWhite(TIStream& in) {
  while (isWhite(in.peek())) in.get();
}

// A separator character after optional white space; anything else fails
// the read.
bool expect(TIStream& in, char wanted) {
  skipWhite(in);
  if (in.peek() != static_cast<unsigned char>(wanted)) {
    in.setState(Stream::fail);
    return false;
  }
  in.get();
  return true;
}

// A whole word after optional white space: "Cursors" is not "Cursor".
bool expectWord(TIStream& in, const char* word) {
  skipWhite(in);
  for (const char* p = word; *p; ++p) {
    if (in.peek() != static_cast<unsigned char>(*p)) {
      in.setState(Stream::fail);
      return false;
    }
    in.get();
  }
  if (isWordCharacter(in.peek())) {
    in.setState(Stream::fail);
    return false;
  }
  return true;
}

// A path in double quotes: the characters between them, as they stand (a
// file name holds no quote, and may hold a "," or white space at its ends).
bool readQuotedPath(TIStream& in, String& path) {
  in.get();
  char text[maxPathLength + 1] = {};
  std::int32_t length = 0;
  if (in.peek() != '"') {
    in.get(text, sizeof text, '"');
    length = in.count();
  }
  if (in.failed() || in.peek() != '"' || length == 0) {
    in.setState(Stream::fail);
    return false;
  }
  in.get();
  path = String(text, static_cast<std::uint32_t>(length));
  return true;
}

// The path: in double quotes, or the characters up to the "," without the
// white space around.
bool readPath(TIStream& in, String& path) {
  skipWhite(in);
  if (in.peek() == '"') return readQuotedPath(in, path);
  char text[maxPathLength + 1] = {};
  in.get(text, sizeof text, ',');
  // Taken before the look at the ",", which starts a new count.
  std::int32_t length = in.count();
  if (in.failed() || in.peek() != ',') {
    in.setState(Stream::fail);
    return false;
  }
  while (length > 0 && isWhite(static_cast<unsigned char>(text[length - 1]))) --length;
  if (length == 0) {
    in.setState(Stream::fail);
    return false;
  }
  path = String(text, static_cast<std::uint32_t>(length));
  return true;
}

}  // namespace

void readCursorText(TIStream& in, String& path, Point& hotSpot) {
  if (in.failed()) return;
  String readPathText;
  long x = 0, y = 0;
  if (!expectWord(in, "Cursor") || !expect(in, '(') || !readPath(in, readPathText) || !expect(in, ',')) return;
  if (!expectWord(in, "Point") || !expect(in, '(')) return;
  in >> x;
  if (in.failed() || !expect(in, ',')) return;
  in >> y;
  if (in.failed() || !expect(in, ')') || !expect(in, ')')) return;
  path = readPathText;
  hotSpot = Point(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
}

bool readCursorText(const String& text, String& path, Point& hotSpot) {
  TIStringStream in(text);
  String readPathText;
  Point readHotSpot;
  readCursorText(in, readPathText, readHotSpot);
  if (in.failed()) return false;
  skipWhite(in);
  if (in.peek() != -1) return false;
  path = readPathText;
  hotSpot = readHotSpot;
  return true;
}

Cursor* loadCursorText(const String& text, const char* owner) {
  String path;
  Point hotSpot;
  if (!readCursorText(text, path, hotSpot)) return nullptr;
  if (!FileManager::acceptDataPath(path, "Cursor picture", owner)) return nullptr;
  ImageZAR* picture = imageFormatManager.getImage(path);
  if (!picture) return nullptr;
  auto* cursor = new Cursor(picture, Color32::black, hotSpot);
  picture->release();
  return cursor;
}
