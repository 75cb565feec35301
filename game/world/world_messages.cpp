// World messages: notices logged and shown to the player, and the queue of
// lines that wait for the game screen.

#include <cstdarg>
#include <deque>

#include "engine/report/error_record.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"

namespace {

struct PendingLine {
  EntityHandle speaker;
  std::uint32_t colour;
  String text;
};

// One queue for the program run: lines posted while a mission loads, before
// the game screen exists, are shown once it does.
std::deque<PendingLine>& pendingLines() {
  static std::deque<PendingLine> lines;
  return lines;
}

WorldHandler* listener() { return theWorld != nullptr ? theWorld->worldHandler : nullptr; }

}  // namespace

void worldMessage(const char* format, ...) {
  String text;
  va_list args;
  va_start(args, format);
  String::vformat(text, format, args);
  va_end(args);
  reportWarning("game/world/world", 910, "%s", text.text());
  postWorldMessage(EntityHandle(), text, World::worldMessageColour);
}

void postWorldMessage(EntityHandle speaker, const String& text, std::uint32_t colour) {
  std::deque<PendingLine>& lines = pendingLines();
  // The backlog first, oldest first, until the listener refuses one.
  while (!lines.empty()) {
    WorldHandler* handler = listener();
    if (handler == nullptr) break;
    PendingLine& line = lines.front();
    if (!handler->onEntitySpeech(line.speaker, line.text, line.colour)) break;
    lines.pop_front();
  }
  if (lines.empty()) {
    WorldHandler* handler = listener();
    if (handler != nullptr && handler->onEntitySpeech(speaker, text, colour)) return;
  }
  lines.push_back(PendingLine{speaker, colour, text});
}

std::size_t pendingWorldMessageCount() { return pendingLines().size(); }

void discardPendingWorldMessages() { pendingLines().clear(); }
