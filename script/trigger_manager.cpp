/*
 * Saves and restores a trigger count behind a tagged header, and appends game events to a list
 * that the next update, clear or read empties.
 */
#include "script/trigger_manager.h"

#include "engine/report/error_record.h"
#include "engine/stream/binary_header.h"
#include "engine/stream/binary_stream.h"

namespace {
constexpr const char* recordTag = "<TriggerManager>";
}

bool TriggerManager::read(BIStream& input) {
  // Runs before any check, so a failed read still leaves a count of 0 and no events.
  clear();
  BinaryHeader header;
  header.read(input);
  if (header.tag != recordTag) return false;
  std::uint32_t count = 0;
  input >> count;
  if (input.failed()) return false;
  // A count of 3 warns and fails with triggerCount_ still 0.
  if (count != 0) {
    reportWarning("trigger_manager", __LINE__, "%u triggers cannot be read by this build", count);
    return false;
  }
  return true;
}

bool TriggerManager::write(BOStream& output) const {
  BinaryHeader(recordTag, recordVersion).write(output);
  output << triggerCount_;
  return !output.failed();
}

void TriggerManager::notifySkillUse(EntityHandle user, EntityHandle target, const String& skill) {
  notifications.push_back(Notification{user, target, skill, String()});
}

void TriggerManager::notifySpeech(const String& eventName) {
  notifications.push_back(Notification{EntityHandle(), EntityHandle(), String(), eventName});
}
