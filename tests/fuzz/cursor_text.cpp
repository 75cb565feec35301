// Reads arbitrary bytes as the cursor text of a style file, as a whole text
// and as the start of a stream. A text that reads must name a path; written
// again with the path in quotes it must read back the same, and so in the
// plain form when the path has no "," nor white space around it.

#include "engine/style/cursor_text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/string/string.h"
#include "engine/text/text_input_stream.h"

namespace {

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const String text(bytes.c_str());

  TIStringStream in(text);
  String streamPath;
  Point streamHotSpot;
  readCursorText(in, streamPath, streamHotSpot);

  String path;
  Point hotSpot(-1, -1);
  if (!readCursorText(text, path, hotSpot)) return 0;
  // The whole text read, so the stream form read the same.
  if (in.failed() || streamPath != path || streamHotSpot != hotSpot) __builtin_trap();
  const std::string name(path.text(), path.length());
  if (name.empty()) __builtin_trap();
  const std::string point =
      ", Point( " + std::to_string(hotSpot.x) + ", " + std::to_string(hotSpot.y) + " ) )";
  const bool plain = !isWhite(name.front()) && !isWhite(name.back()) && name.find(',') == std::string::npos &&
                     name.front() != '"';
  // A path with a quote can only have been read in the plain form.
  if (name.find('"') != std::string::npos && !plain) __builtin_trap();
  std::vector<std::string> forms;
  if (plain) forms.push_back("Cursor( " + name + point);
  if (name.find('"') == std::string::npos) forms.push_back("Cursor( \"" + name + "\"" + point);
  for (const std::string& again : forms) {
    String backPath;
    Point backHotSpot;
    if (!readCursorText(String(again.c_str()), backPath, backHotSpot)) __builtin_trap();
    if (backPath != path || backHotSpot != hotSpot) __builtin_trap();
  }
  return 0;
}
