#pragma once
// The World's mission triggers. So far the manager holds no triggers: its
// "<TriggerManager>" record holds a count of 0, and the game events it is
// told about are kept in order for whoever checks them until the next
// tick's update. The triggers themselves come with the mission scripts.

#include <cstdint>
#include <vector>

#include "engine/string/string.h"
#include "game/world/entity_handle.h"

class BIStream;
class BOStream;

class TriggerManager {
 public:
  static constexpr std::int32_t recordVersion = 1;

  // One game event told to the manager: a skill use (user, target and
  // skill set) or a speech event (speech set).
  struct Notification {
    EntityHandle user;
    EntityHandle target;
    String skill;
    String speech;
  };

  // Once per World tick: updates every trigger. The events told before it
  // go: the triggers listening for one check it as it comes, and a polled
  // trigger finds none, so a long game keeps only the current tick's.
  void update() { notifications.clear(); }
  // Empties the list and forgets the events told so far: they belong to
  // the mission that was running, whose entities their handles name.
  void clear() {
    triggerCount_ = 0;
    notifications.clear();
  }
  std::uint32_t triggerCount() const { return triggerCount_; }

  // The "<TriggerManager>" record: the common header (version 1), a uint32
  // count, that many trigger records. A wrong tag empties the list and
  // answers false; so does a count this build cannot read yet. True when
  // the stream is still good.
  bool read(BIStream& input);
  bool write(BOStream& output) const;

  // A completed skill use, for the triggers waiting on "Skill Use Occured".
  void notifySkillUse(EntityHandle user, EntityHandle target, const String& skill);
  // A speech event name, for the triggers waiting on it.
  void notifySpeech(const String& eventName);

  // The events told since the last update, oldest first.
  std::vector<Notification> notifications;

 private:
  std::uint32_t triggerCount_ = 0;
};
