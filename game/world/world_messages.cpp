// World messages: notices logged and shown to the player, and the queue of
// lines that wait for the game screen.

#include <cstdarg>
#include <deque>

#include "engine/report/error_record.h"
#include "game/entity/nesting_guard.h"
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

// The oldest waiting lines give way to the newest past the bound.
void dropOverflow(std::deque<PendingLine>& lines) {
  while (lines.size() > maxPendingWorldMessages) lines.pop_front();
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
  // Queued behind the backlog, so that lines keep their order whoever
  // delivers them.
  lines.push_back(PendingLine{speaker, colour, text});
  // A listener may post lines of its own while it shows one: those wait
  // their turn, and the delivery under way offers them after the rest.
  static int deliveries = 0;
  if (deliveries > 0) return;
  const NestingGuard delivery(deliveries);
  dropOverflow(lines);
  // Oldest first, until the listener refuses one.
  while (!lines.empty()) {
    WorldHandler* handler = listener();
    if (handler == nullptr) break;
    // Offered as a copy: posts made while it is shown may move the queue.
    const PendingLine line = lines.front();
    if (!handler->onEntitySpeech(line.speaker, line.text, line.colour)) break;
    // A listener that discarded the queue meanwhile has nothing left to take.
    if (!lines.empty()) lines.pop_front();
  }
  // Lines the listener posted may have joined a backlog it then refused.
  dropOverflow(lines);
}

std::size_t pendingWorldMessageCount() { return pendingLines().size(); }

void forgetPendingWorldMessageSpeakers() {
  for (PendingLine& line : pendingLines()) line.speaker.clear();
}

void discardPendingWorldMessages() { pendingLines().clear(); }
