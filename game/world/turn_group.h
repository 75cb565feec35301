#pragma once
// One group of the turn order of turn-based combat: the characters that act
// in the same turn (one character, or a human player's whole squad), with
// the initiative the order is sorted by. The group starts and ends its
// members' turns through their entity operations (having-turn, overwatch,
// the turn armour bonus, the queued commands and the walk) and keeps the
// selection on a member that may still act.
//
// Saved games store a group as a "CT" record, version 1: the initiative
// (float), the member count (uint32) and per member its handle, index first
// (uint16), then serial (int16). The turn's start time is not stored.

#include <cstdint>
#include <vector>

#include "game/world/entity_handle.h"

class BIStream;
class BOStream;
class Player;

struct TurnGroup {
  static constexpr const char* tag = "CT";
  static constexpr std::int32_t version = 1;
  // Added to the initiative of the group of the character that started the
  // fight, so that its side moves first.
  static constexpr float instigatorBonus = 100.0f;

  // Adds the entity when it is an actor that is alive.
  void addMember(EntityHandle handle);
  bool contains(EntityHandle handle) const;
  // A character come after the fight began: added as addMember does, then
  // given the turn when the group is acting (as the turn's start does),
  // else its turn state is taken off as for a group that waits. False when
  // it was not added.
  bool join(EntityHandle handle, bool groupActing);
  // The mean over the members of action-point fraction × perception; 0 for
  // an empty group.
  void computeInitiative();
  // The group's turn begins at the World time: the first live member is
  // selected (and shown to the player when it is seen and human, or run by
  // an engaged brain), every member leaves overwatch, loses its turn armour
  // bonus and may act; in a network game the player gets its pending
  // experience; the player hears "sound/yourTurn.wav" when some member
  // lives.
  void startTurn(float time);
  // Every member is deselected, its queued commands and its walk stop, it
  // may no longer act and, unless the bonus is kept, its unspent action
  // points become armour.
  void endTurn(bool keepArmourBonus);
  // endTurn for that member only (for all with the null handle); the
  // selection then passes to the next member after it that may still act
  // and is not on overwatch, else the first such before it.
  void endMemberTurn(EntityHandle handle, bool keepArmourBonus);
  // Some member is alive and may act.
  bool hasActiveMember();
  // Somebody will end the group's turn: its player is a human who takes
  // part in the game, or a live member whose turn it is has an AI brain. A
  // computer side's character run by no AI (a sentry's, or none) never ends
  // a turn of its own, nor does the squad of a network participant who sits
  // the game out (his client never plays it).
  bool isPlayed();
  // The entity is alive, of the group's player, may act and is not on
  // overwatch.
  bool isMemberTurn(EntityHandle handle);
  // The first member whose turn it is, else the first member; the null
  // handle for an empty group.
  EntityHandle getActiveMember();
  // The player of the first member that is still there; null when there is
  // none or its player index is not a player's.
  Player* getPlayer();
  // At the end of a cycle: the dead leave, the others get the new cycle's
  // action points, and the initiative is computed again.
  void prune();
  // Members no longer in the World (removed by a script, taken off the
  // map with their entity) leave the group at once; true when any did.
  bool dropRemoved();
  // Every live member run by an AI has a brain without a live target.
  bool canEndCombat();
  // Members not run by an AI leave overwatch; every member loses its turn
  // armour bonus.
  void leaveCombat();

  // The "CT" record. read answers false on another tag, a cut record or a
  // member count the bytes left cannot hold; a record of another version
  // reads nothing more and leaves the group empty.
  bool write(BOStream& output) const;
  bool read(BIStream& input);

  // In the order they were added.
  std::vector<EntityHandle> members;
  // The sort key of the turn order.
  float initiative = 0.0f;
  // The World's tickTime when the group's turn began.
  float turnStartTime = 0.0f;
};
