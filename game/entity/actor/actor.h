#pragma once
// The Actor: every character, creature and turret. It carries the
// character's level, its four attribute layers and its status, its
// equipment and inventory, its posture and current action, and the timers
// its think drives. It decides nothing by itself: its brain (an AI entity
// in its "Attached" link, created with it) and the players' game commands
// tell it what to do, and every peer runs those commands through the same
// dispatch and command queue, so everything an actor does is lockstep
// state.
//
// The class is split by responsibility over several sources:
//   actor.cpp                the class, creation, defaults, loading,
//                            destruction, attributes and status, rolls
//   actor_names.cpp          the names of postures, actions, death
//                            variants, damage types and body kinds
//   actor_think.cpp          the think step
//   actor_posture.cpp        postures, boxes, sprite, actions and what
//                            follows the end of a sequence
//   actor_command_queue.cpp  the command queue and its executors
//   actor_dispatch.cpp       the command dispatch (doAction)
//   actor_equipment.cpp      hands, inventory, reach
//   actor_stream.cpp         the streamed fields
//   actor_attack.cpp         attack orders and the release of an attack
//   actor_damage.cpp         taking damage, dying, the script kill, what
//                            a corpse keeps and the killer's credit
//   actor_death.cpp          the death variant and the end of the death
//                            sequence
//   actor_noise.cpp          the noise of an attack and a missed target's
//                            reaction
//   actor_critical.cpp       critical effects: knocked down or out,
//                            crippled locations and the queries on them,
//                            hand items dropped or broken, hurting
//                            oneself, the stun
//   actor_sneak.cpp          sneaking with its sneak test, and burrowing
//   actor_action_points.cpp  action points, posture changes paid in them,
//                            picking up and the pending skill use
//   actor_move.cpp           the move order, the walk along the path, the
//                            placement tests and the knock-down push
//   path_finder.cpp          the path search the walk follows
//   actor_items.cpp          picking up, dropping, taking all, using and
//                            stealing
//   actor_persistence.cpp    the "<actor>" record
//   actor_healing.cpp        first aid and doctoring on the patient's side,
//                            the hourly natural healing
//   actor_radiation.cpp      radiation, poison and overdose, their ticks
//                            and the condition queries
//   actor_allies.cpp         ally effects, turret arming, activation and
//                            the small queries
//   actor_quantities.cpp     the named numbers triggers ask an actor
//   actor_sounds.cpp         the sounds an actor makes
//   actor_reload.cpp         reloading and the punch and kick weapons
//   actor_experience.cpp     experience, levels and the points a level
//                            brings
//   physics.cpp              the physics entity that moves a falling
//                            actor
//   actor_seams.cpp          the least form of speech that its own source
//                            replaces

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/math/normalised_memo.h"
#include "engine/math/vec3.h"
#include "game/core/actor_status.h"
#include "game/core/attribute_set.h"
#include "game/core/combat_message.h"
#include "game/entity/actor/path_finder.h"
#include "game/entity/entity.h"
#include "game/entity/unusable/periphery.h"
#include "game/net/command.h"

// A command waiting in an actor's queue, with the distance from its
// destination at which a Move ends (0 for everything the dispatch queues).
struct QueuedCommand {
  Command command;
  float stopDistance = 0.0f;
};

class Actor : public Entity {
 public:
  class ClassTypeActor : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "Actor"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeActor classType;

  // Equipment slots: the two hands and the armour.
  static constexpr int handSlotCount = 3;
  static constexpr std::int32_t hand1Slot = 0;
  static constexpr std::int32_t hand2Slot = 1;
  static constexpr std::int32_t armourSlot = 2;
  // One equipment slot: the item it holds, and the item a mission puts in
  // its place (the override) with the flag that says it does.
  struct HandSlot {
    EntityHandle item;
    EntityHandle overrideItem;
    bool overridden = false;
  };
  // The standing box's height in cells until a sprite says otherwise.
  static constexpr std::int32_t defaultStandHeight = 8;
  // The hit locations, one injury flag each.
  static constexpr int bodyLocationCount = 9;

  Actor();
  ~Actor() override;

  ClassType& getClassType() override { return classType; }

  // ---- Life cycle (actor.cpp).
  void initDefaults() override;
  // The brain (attached both ways), the inventory, and the first engine
  // and game thinks 1 to 2 and 2 to 3 seconds on.
  void onCreated() override;
  // Layers rebuilt for the race, stances from the posture, the action
  // restarted (a dead actor runs its death sequence to its end), the
  // mission's override items put in their slots, the level applied.
  void postLoad() override;
  // Empties the inventory and destroys the override items.
  void refreshInventory() override;
  void recomputeAttributes() override { attributes.recompute(); }
  // Stops moving, then the Entity's destroy; its brain goes with it.
  void destroy() override;
  // The Entity's list, the inventory, each slot's override and item, the
  // sneak marker, the unarmed attacks, the effects.
  void getOwnedEntities(EntityHandleList& owned) override;
  // Destroys the items of the three slots and clears their override flags.
  void releaseHandSlots() override;
  // A new character of the race in the base layer; the modifiers cleared.
  void resetForRace();

  // ---- Think (actor_think.cpp).
  void think() override;
  void gameThink() override;

  // ---- Kind, life and brain (actor.cpp).
  bool isActor() override { return true; }
  // Hit points of at least 1, not made dead, not in the "Death" posture.
  bool isAlive() override;
  bool isDead() override { return !isAlive(); }
  // The entity that drives the actor: the "Attached" one, unless that is
  // an actor (the actor itself or another, from a damaged file), which is
  // no brain and would pass every question back: then the null entity.
  Entity* brain();
  // The brain is an AI.
  bool isAIControlled() override;
  bool isSleeping() override;
  // Death ends being out cold: the flag a knock-out set stays on a body
  // killed while out, or by the blow that knocked it out, which is no
  // longer unconscious to its squad's count or to anyone else.
  bool isUnconscious() override { return unconscious != 0 && isAlive(); }
  // Asleep or unconscious: it cannot get up.
  bool isIncapacitated();
  // Knocked out, for a time or until woken: it pays for no action.
  bool isKnockedOut() const { return unconscious != 0 || unconsciousTime > 0.0f; }
  bool isTurret() override;
  String getRace() override { return itemType; }
  String getNature() override;
  void setNature(const String& nature) override;
  // ---- AI brain: what the World and the screens ask of an actor about
  // its brain, passed on to the brain.
  bool wantsToAct() override;
  bool hasStrongDesire() override;
  void getDesireList(DesireList& out) override;
  // The sound set of the race: its build, with the gender name for the
  // human builds; empty without a race.
  String soundSetName();
  // The death sound set: "Human", the vehicle type, or "Critter".
  String soundCategory();

  // ---- Attributes and status (actor.cpp).
  const Attributes& getAttributes() override { return attributes.effective; }
  const Attributes& getBaseAttributes() override { return attributes.base; }
  const Attributes& getModifierAttributes() override { return attributes.modifiers; }
  const Attributes& getCurrentAttributes() override { return attributes.adjusted; }
  const ActorStatus& getActorStatus() override { return status; }
  // The whole record into the base layer, then the layers rebuilt.
  void setAttributes(const Attributes& record) override;
  void setActorStatus(const ActorStatus& value) override { status = value; }
  // Adds (removes) a record's stats, traits, skills and derived values to
  // the base layer when its temporary-effect flag is clear, else to the
  // modifiers; then the layers and the status follow.
  void applyModifiers(const Attributes& record) override;
  void removeModifiers(const Attributes& record) override;
  // A random amount between the bounds (for "hitPoints" widened by the
  // heal rate) added to the named status value; the amount.
  std::int32_t applyStatusChange(std::int32_t low, std::int32_t high, const String& name) override;
  // Hit points, bandaging and action points, then radiation, poison and
  // overdose through their own operations.
  void applyConsumable(const ActorStatus& deltas) override;
  std::int32_t getHitPoints() override { return status.hitPoints; }
  // False below the minimum; otherwise a draw of 0..10 must not exceed the
  // effective primary stat.
  bool skillCheck(const String& stat, std::int32_t minimum) override;
  // min(a - b, 95) less a roll of 0..99.
  std::int32_t rollPercent(std::int32_t a, std::int32_t b);
  // The perk effects that hang on hit points or an unarmed hand.
  void updatePerkConditions();

  // ---- What the AI weighs (actor.cpp).
  float getWoundLevel() override;
  float getHealScore() override;
  float getCureScore() override;
  float getBoostScore() override;
  float getPoisonLevel() override;
  float getAntidoteScore() override;
  float getRadiationLevel() override;
  float getRadiationCureScore() override;

  // ---- Small getters and setters (actor.cpp).
  std::int32_t getWaypointIndex() override { return waypointIndex; }
  void setWaypointIndex(std::int32_t index) override { waypointIndex = index; }
  Vec3 getGuardPoint() override { return guardPoint; }
  void setGuardPoint(const Vec3& point) override { guardPoint = point; }
  Vec3 getAttackDirection() override { return attackDirection; }
  bool isAlwaysFriend() override { return alwaysFriend != 0; }
  void setGuiSlot(std::int32_t slot) override { guiSlot = slot; }
  std::int32_t getGuiSlot() override { return guiSlot; }
  // The keep-turn flag.
  void setMemberFlag(bool on) override { keepTurn = on ? 1 : 0; }
  void setHavingTurn(bool on) override { havingTurn = on ? 1 : 0; }
  bool isHavingTurn() override { return havingTurn != 0; }
  void setOverwatch(bool on) override { overwatch = on ? 1 : 0; }
  bool isOnOverwatch() override { return overwatch != 0; }
  bool scriptEventsEnabled() override { return enableScriptEvents != 0; }
  String getRandomSpeech() override { return randomSpeech; }
  String getClickSpeech() override { return clickSpeech; }
  void setRandomSpeech(const String& key) override { randomSpeech = key; }
  void setClickSpeech(const String& key) override { clickSpeech = key; }
  // The sentry AI reads whether the actor runs.
  bool getRunMode() override { return running != 0; }

  // ---- Postures and animation (actor_posture.cpp).
  // The named sprite, or for "" the character sprite of the gender, race
  // and armour; the box follows the posture. A sprite that cannot be set
  // is reported and the previous one comes back.
  bool setSprite(const String& name) override;
  // Starts an action: its sequence is the posture, the action, the active
  // item's type and its mode's animation, the longest name the sprite has.
  // Nothing once dead. A posture name as the action changes the posture.
  void setSequence(const String& action, const String& second) override;
  String getCurrentAction() override { return currentAction; }
  // "", "Fidget", "Armed", "Breathe" or "Burrowed".
  bool isIdleAction() override;
  // "Walk", "Run", "Climbup" or "Climbdown".
  bool isMoving() override;
  bool isClimbing() override;
  // Idle, walking or running.
  bool canBeInterrupted() override;
  // Falling, lying or getting up.
  bool isFallen() override;
  bool isAttacking() override;
  // No crippled leg, torso or groin, and not encumbered: it may run.
  bool canWalk() override;
  // Idle or moving and able to: a new action may start.
  bool canAct() override;
  void setStandPosture(bool) override;
  void setPronePosture(bool) override;
  bool isStanding() override;
  bool isCrouching() override;
  bool isProne() override;
  std::int32_t getSelectedStance() override { return selectedStance; }
  String getPosture() override { return posture; }
  // Decides what follows the end of a sequence.
  void onSequenceEnd() override;
  // An idle animation, the end of a manipulation or getting up.
  void chooseNextAction();
  // The posture's sequence again, the next think a quarter second on.
  void restartPostureAnimation() override;
  // One step down or up between standing, crouching and prone, when the
  // box of the new posture fits; with setStances the wanted and selected
  // stances follow.
  void lowerStance(bool setStances);
  void raiseStance(bool setStances);
  // Whether the box of the named posture (standing, crouching or prone)
  // fits where the actor stands; false for any other name.
  bool postureFitsHere(const String& name);
  // Whether the one step down (or up) from the posture fits; false when
  // there is no such step.
  bool stanceStepFits(bool lower);
  // Whether the first step that setStance takes toward the named posture
  // fits; false when it takes none.
  bool stanceStepFits(const String& name);
  // Heads for the named posture, one step now and the next when this
  // step's sequence ends.
  void setStance(const String& name);
  // The box of the posture (or the lying box).
  void updatePostureBox(bool lying);
  static bool isPostureName(const String& name);

  // ---- The command queue (actor_command_queue.cpp).
  void queueCommand(const QueuedCommand& queued);
  void queueMove(const QueuedCommand& queued);
  void queueAttack(const QueuedCommand& queued);
  void queuePickUp(const QueuedCommand& queued);
  ActionResult queueUse(const QueuedCommand& queued);
  ActionResult queueWithApproach(const QueuedCommand& queued);
  // Runs the first queued command; an empty queue chooses the next action.
  // Answers the result of the command that ran (reported already): a flag
  // when it was refused.
  ActionResult runQueuedCommand();
  void clearQueuedCommands(bool withSkill) override;
  // Always in real time; in turn-based play while it has its turn in its
  // player's turn.
  bool canTakeTurn() override;
  ActionResult startUse(const Command& command);
  ActionResult startSkillUse(const Command& command);
  ActionResult talkTo(const Command& command);
  // Turns to face the entity when it stands somewhere else.
  void faceEntity(EntityHandle target);

  // ---- The command dispatch (actor_dispatch.cpp).
  void doAction(const Command& command) override;
  // The reaction delay before queued commands run.
  void startReactionDelay();

  // ---- Hands, inventory and reach (actor_equipment.cpp).
  // An empty hand answers its unarmed attack.
  EntityHandle getHandItem(std::int32_t slot) override;
  EntityHandle getActiveItem() override { return getHandItem(currentHand); }
  EntityHandle getOffHandItem() override { return getHandItem(currentHand == 0 ? 1 : 0); }
  bool isHand1Active() override { return currentHand == 0; }
  bool isHand2Active() override { return currentHand != 0; }
  // In one of the three slots.
  bool isEquipped(EntityHandle item) override;
  // In the inventory.
  bool containsItem(EntityHandle item) override;
  bool holdsItemTagged(const String& tag) override;
  bool findItemTagged(const String& tag) override;
  EntityHandleList getItems() override;
  // The inventory's weight and the three slots' items.
  float getWeight() override;
  // The weight, truncated, above the carrying limit.
  bool isEncumbered() override;
  EntityHandle getInventoryHandle() override { return inventory; }
  void setInventoryHandle(EntityHandle handle) override;
  ActionResult addItem(EntityHandle item, EntityHandle& out, std::int32_t count, bool flag) override;
  ActionResult removeItem(EntityHandle item, EntityHandle& out, std::int32_t count) override;
  ActionResult unequipSlot(std::int32_t slot, EntityHandle& out) override;
  // Puts the item in the slot, the slot's item out; no checks.
  ActionResult equipFromSlot(EntityHandle item, EntityHandle& out, std::int32_t slot, bool flag) override;
  ActionResult unequipItem(EntityHandle item, EntityHandle& out) override;
  // The slot's item into the inventory.
  ActionResult unequipHand(std::int32_t slot, EntityHandle& out) override;
  // The first slot holding the item empties into the inventory.
  ActionResult unequipToInventory(EntityHandle item, EntityHandle& out);
  // One of the item from the inventory into the slot; what the slot held
  // goes into the inventory.
  ActionResult equipItem(EntityHandle item, EntityHandle& out, std::int32_t slot) override;
  // The first of the actor's slots that holds the item, or -1.
  std::int32_t slotHolding(EntityHandle item) const;
  // Moves an item from one of this actor's slots into another slot; two
  // hands exchange their items. Any other item: "badItem".
  ActionResult moveItemToSlot(EntityHandle item, std::int32_t slot);
  // Out of the inventory (count of it) or out of a slot (the whole item);
  // "badItem" when the actor carries neither.
  ActionResult transferItem(EntityHandle item, EntityHandle& out, std::int32_t count) override;
  // The hand gives up its item (out names it); a like stack in the
  // inventory gives one item up for a fresh copy in the hand. A stack held
  // in the slot gives up one item and stays held.
  ActionResult releaseHandSlot(std::int32_t slot, EntityHandle& out) override;
  void swapActiveHand() override;
  // The sprite set shows the item in the posture, the requirements are met
  // (two points of strength more for a braced heavy or energy gun), the
  // item is whole and the arm (or, for a kick, the legs) that uses it is
  // not crippled.
  ActionResult canEquip(EntityHandle item) override;
  // The consumables whose effects run on the actor: appended (again, when
  // already listed) and removed wherever listed.
  void addTimedEffect(EntityHandle effect) override;
  void removeTimedEffect(EntityHandle effect) override;
  // Within reach (1 world unit past the boxes' gap) and on the map.
  bool canReach(EntityHandle target);
  // Within reach and in sight: what a pick-up needs of the item.
  bool canPickUpFromHere(EntityHandle item) override;
  bool hasSpottedTrapOn(EntityHandle item) override;
  // Within 4 world units past the gap and in sight: "outOfRange" else.
  ActionResult checkReach(EntityHandle target) override;
  // ((wA + dA) + (wT + dT)) x 0.0625: the gap between two boxes' middles.
  float gapTo(EntityHandle target);

  // ---- Streamed fields (actor_stream.cpp).
  void stream(EntityStream& stream) override;
  // Game-clock milliseconds between two ally-effect checks.
  static constexpr std::int64_t allyCheckInterval = 10000;
  // The "<actor>" record (actor_persistence.cpp): the finished path, where
  // this actor killed, and its kills by race. A record of another tag is
  // left after its header; counts the record cannot hold fail it.
  bool writeExtra(BOStream& output) override;
  bool readExtra(BIStream& input) override;
  // Brings the times read from a file that wait on the game clock no
  // further ahead of it than a running game sets them.
  void keepStoredTimesWithinReach();

  // ---- Critical effects (actor_critical.cpp). The rules decide which
  // effects a hit has; the actor carries them out. The draws come from the
  // World's generator.
  float getKnockDownChance() override { return knockDownChance; }
  // Knocked over along the direction: it falls back or forward, lying;
  // knockedOut adds the duration (seconds) to the time out cold, which is
  // held to 7 s and halved by the quick-recovery perk. Unless forced, the
  // knock-down-resisting perk throws it off half the time ("doesNothing").
  // Virtual, so that tests can record it.
  virtual ActionResult knockDown(const Vec3& direction, std::int32_t duration, bool knockedOut, bool forced);
  // Falling, lying or getting up after a knock-down.
  bool isKnockedDown() override;
  // Out cold for 25 s, or until woken when permanent; unless forced, the
  // knock-out-resisting perk of rank r throws it off unless a draw is at
  // most 0.5 / r. The extra damage is left as it is.
  ActionResult knockOut(std::int32_t extraDamage, bool forced, bool permanent) override;
  // Locations 0..8 of the hit-location table ("badLocation" else,
  // "alreadyDone" for one already injured); the brain's controller taunts,
  // a head or eyes injury costs attributes.
  ActionResult crippleLocation(std::int32_t location, std::int32_t value) override;
  // The hand's item falls to the ground at the actor's feet.
  ActionResult dropHandWeapon(std::int32_t hand, std::int32_t value) override;
  // The hand's item breaks ("badItem" for an empty hand, "alreadyDone" for
  // a broken one); a weapon unloads into the inventory, and what deals
  // special damage in it adds its rating to the extra damage, which comes
  // back in the result's amount (extraDamage plus that). A weapon that is
  // its own charge goes off: it leaves the hand and is spent.
  ActionResult damageHandWeapon(std::int32_t hand, std::int32_t extraDamage) override;
  // A fumble: the actor shoots itself with the active weapon when it can
  // spend the ammunition, else extraDamage grows by 3..9 (hitSelf) or 6..14
  // (criticalSelf, which also rolls a critical for its own shot).
  ActionResult hitSelf(std::int32_t& extraDamage);
  ActionResult criticalSelf(std::int32_t& extraDamage);
  // Perception and agility -2 from the first stun; the end moves to the
  // later of now and the current end, plus the seconds.
  void stun(float seconds) override;
  // The injury flags; without ignoreTrait none counts while the rabid trait
  // holds.
  bool isRightArmCrippled(bool ignoreTrait) override;
  bool isLeftArmCrippled(bool ignoreTrait) override;
  bool isRightLegCrippled(bool ignoreTrait) override;
  bool isLeftLegCrippled(bool ignoreTrait) override;
  // The eyes.
  bool isBlinded(bool ignoreTrait) override;
  // Torso or groin.
  bool isWinded(bool ignoreTrait) override;
  // The head.
  bool isConcussed(bool ignoreTrait) override;
  bool isStunned(bool ignoreTrait) override;
  // Dead, out cold, fallen, both legs crippled, torso and groin crippled,
  // or carrying more than 1.25 times what it can.
  bool isImmobile(bool ignoreTrait) override;

  // ---- Sneaking and burrowing (actor_sneak.cpp).
  // Sneaking (its marker exists) or burrowed.
  bool isHidden() override;
  // The sneak marker made and attached, or destroyed (the actor fades back
  // in).
  void setSneaking(bool on) override;
  bool isBurrowed() override;
  // "BurrowIn" (which ends in "Burrowed") or "BurrowOut".
  void setBurrowed(bool in) override;
  // Whether a command keeps a sneaking actor unseen ("sneak"), reveals it
  // ("failedSneak") or cannot be done unseen ("cannotSneak"): each
  // observer of another side within 100 units that sees the actor detects
  // it inside a radius of its perception, skill, view, sleep and the
  // light, the actor's posture and the command's kind. Virtual, so that
  // tests can stand in for it.
  virtual ActionResult sneakCheck(const Command& command);
  // What the observer sees of the actor: 0 nothing, 1 the actor, 2 the
  // actor behind cover.
  virtual std::int32_t sneakVisibility(Entity& observer);

  // ---- Attacks (actor_attack.cpp). An order checks the attack, fills
  // attackMessage and starts the "Attack" action; the release frame of the
  // attack animation resolves it.
  // The rules' line-of-fire test to the target's position (or the point)
  // with the active item.
  LineOfFireResult checkFireLineTo(EntityHandle target, bool calledShot) override;
  LineOfFireResult checkFireLineAt(const Vec3& point) override;
  // An attack order on an entity at a hit location (its name, "" for
  // none): a refused item is reported at once and answers no failure; a
  // target hidden from a foe is refused as a peer out of step.
  LineOfFireResult attack(EntityHandle target, const String& location, bool calledShot) override;
  // An attack order on a point.
  LineOfFireResult attackPoint(const Vec3& point) override;
  // The release of the prepared attack: muzzle point, resolution, taunt,
  // the user-killing weapon, costs, noise, sneak reveal, critical failure
  // or spent ammunition, the muzzle effect, thrown and single-use weapons,
  // friendly fire on a computer side. Nothing without a prepared message.
  void onSequenceRelease(const SequenceRelease& release) override;
  // Both messages back to their defaults.
  void resetCombatMessages() override;
  // The muzzle point of a release offset in sprite units: a quarter of it,
  // turned with the sprite's facing frame (or the orientation without a
  // loaded sprite), from the actor's position.
  Vec3 releaseOrigin(const SequenceRelease& release);
  // Faces the point when it differs from the actor's position.
  void faceTowards(const Vec3& point);
  // The item leaves the hand that holds it; what left the hand, or null
  // when no hand holds it any more (knocked out of it, or dropped into the
  // corpse of an attacker its own weapon killed) or it cannot leave.
  EntityHandle takeFromHand(EntityHandle item);
  // Whether an attack with the item may go ahead as far as its hand is
  // concerned: a thrown or single-use weapon leaves the hand that holds it,
  // and one that may not ("cannotRemove") is neither thrown nor spent.
  ActionResult checkLeavesHand(EntityHandle item);
  // The points the attack under way (ordered, its release still to come)
  // will take at its release; 0 when none is under way. The turn counts
  // them as spent.
  float pointsOfAttackUnderWay();

  // ---- Damage and death (actor_damage.cpp).
  // A resolved hit: friendly fire, critical effects, alignment, the
  // stunt-man cut, the damage, the reaction (a fall from a ladder, a
  // knock-down or a recoil), the message, the killer's experience, and the
  // brain told who hurt it.
  void takeDamage(CombatMessage& message) override;
  // Damage from anything: hit points, sneaking broken by a hard blow,
  // death, and blood from lastHitMessage.
  void onAttacked(EntityHandle attacker, std::int32_t rounds, std::int32_t damage, std::int32_t location,
                  const String& damageType, const Vec3* direction) override;
  // Death by a blow: the variant, the cry, the corpse, the killer's credit,
  // alignment, and the turn and combat that may end with it.
  void onKilled(EntityHandle killer, std::int32_t rounds, std::int32_t damage,
                const String& damageType) override;
  // A script's kill: no credit, no sound, the variant as given.
  void kill(const String& deathType) override;
  // Death by a change of the status that took the last hit points.
  void dieOfStatusLoss(bool wasAlive, std::int32_t loss);
  // A record of modifiers lent (sign 1) or taken back (-1), to the modifier
  // layer when it is temporary, else to the base; the status is held to the
  // new maxima.
  void changeModifiers(const Attributes& record, std::int32_t sign);
  // The corpse: lying box, hands and barter goods into the inventory, the
  // player's death record, and an observer once a network squad is gone.
  void dropOnDeath();
  // The hands' items into the inventory, for the looting; see there.
  void packHandItems();
  // On the killer: where it killed, the victim's player counted, the
  // victim's race counted, and the rabid trait's action points.
  void addKillCredit(EntityHandle victim) override;
  std::int32_t getKillsByRace(std::vector<std::int32_t>& out) override;
  // The alignment change when a human player's actor hurts a computer
  // side's actor that is not always friendly.
  void angerOwner(EntityHandle attacker, std::int32_t amount);

  // ---- Death animations (actor_death.cpp).
  // The variant of "Death" a killing blow plays ("" for an ordinary death).
  String deathTypeFor(std::int32_t hits, std::int32_t damage, const String& damageType, bool violentKiller);
  // The death sequence has ended: a blood pool under an ordinary corpse,
  // and the actor is a corpse from now on.
  void finishDeath();

  // ---- Combat noise (actor_noise.cpp).
  // Tells the AI-run actors around the attacker (and around a far-off
  // impact) that a fight goes on.
  void broadcastCombatNoise(const CombatMessage& message);
  // A shot that missed this actor: its controller hears it, and an idle
  // actor may dodge.
  void hearCombat(CombatMessage& message) override;

  // ---- Action points, pick-up and the pending skill use
  // (actor_action_points.cpp). The points live in the status; their
  // maximum is the effective maxActionPoints. In real time they refill
  // continuously; in turn-based play a turn's start fills them, and a skill
  // that costs more than is left is paid over several turns through the
  // skill bank.
  float getActionPoints() override { return status.actionPoints; }
  // Points over the maximum; 0 without a maximum.
  float getActionPointFraction() override;
  // Adds the delta within 0 and the maximum; below 0.05 is none.
  void refundActionPoints(float delta) override;
  // The real-time refill of a step (a share of the maximum): a negative
  // step spends; in turn-based play, and while walking, nothing refills;
  // an unconscious actor counts its time down first (-1.0: until woken);
  // a pending skill use's bank is paid before the points grow.
  void regenerateActionPoints(float step) override;
  // The start of a turn (fill) or its end: turn-based play without fill
  // empties the points; with fill an unconscious actor first sleeps off
  // the maximum and keeps what is left over; otherwise full or empty.
  void resetActionPoints(bool fill) override;
  // Pays an action's points; false when they cannot be paid (fewer than
  // 1, or out cold). Postures are free in real time and cost "stance" in
  // turns, twice from standing to prone and back; other actions cost the
  // item's own price or the action's. Skills used over time pay their bank
  // instead, as far as the points go: the rest stays owed and, in turns,
  // the turn ends. Virtual, so that tests can stand in for it.
  virtual bool spendActionPoints(const String& action, EntityHandle item);
  // The Entity operation: the action paid as above, without an item, for
  // callers that hold only an Entity.
  void spendActionPoints(const String& action) override;
  // Pays the skill bank as far as the points go; what they do not cover
  // stays owed and, in turns, the turn ends.
  void payIntoSkillBank();
  // A posture change paid in action points: code 0, or 8 (badAP) with the
  // selected stance set back in turn-based play. There a step whose box
  // does not fit is dropped unpaid (code 0), the selected stance set back.
  virtual ActionResult changePosture(const String& posture);
  // Starts picking the item up when it is within reach and seen, and the
  // points are paid; a count of 0 or less asks the player how many.
  ActionResult pickUp(EntityHandle item, std::int32_t count) override;
  // The action frame of a sequence: the item being picked up goes into
  // the inventory.
  void onActionFrame() override;
  // At the end of a manipulation: the pending skill use completes once its
  // bank is paid, works on while the target stays within reach (in turns
  // the points of each of the actor's turns go to the bank), or gives up
  // with "skillOutOfReach".
  virtual ActionResult continueSkillUse();
  bool isMale() override;
  bool isFemale() override;
  // Perception -5 (eyes), and perception -2, intelligence -4, agility -2
  // (head), in the modifier layer.
  void applyPerceptionPenalty();
  void removePerceptionPenalty();
  void applyMentalPenalty();
  void removeMentalPenalty();
  // The points left at a turn's end become armour until the next turn.
  void keepUnspentActionPoints() override;
  void clearTurnArmourBonus() override;

  // ---- Movement (actor_move.cpp).
  // A move order to a world point: a path search from the actor's cell to
  // the point's (budgets of 300 and 500 nodes, 850 and 1200 for a human
  // player's actor, the limit scaled by the effort), then the walk. An
  // order to its own position stops a walk; (0, 0, 0) is refused.
  void moveTo(const Vec3& destination, bool run, float tolerance, float effort, std::int32_t extra) override;
  // One step of the walk, once the search has finished: the step's length
  // from the animation, paid in action points in turn-based play, tested
  // against the map; a blocked step waits, asks the brain, takes a detour,
  // and after 45 blocked thinks searches the whole way again.
  void moveStep() override;
  // The walk ends: the path finder goes; with stopAnimation the action
  // point reserve too, and a walking animation ends.
  void stopActions(bool stopAnimation) override;
  // An action started while a walk is under way (searching or walking)
  // ends the walk and its reserve, leaving the animation to the action:
  // the walk left going would take over again at the next think and cut
  // the action short before its frame.
  void endWalkForAction();
  // The skill use or pick-up under way is given up: its target, tool, index
  // and the points still owed into the bank.
  void dropPendingUse();
  // Where the actor is headed: the path's end (or the goal while the search
  // runs), else its position.
  Vec3 getPosition() override;
  // A path search is running.
  bool hasPath() override { return pathFinder != nullptr && !pathFinder->searchFinished; }
  // The whole action points a walk to the point would cost; -1 when it
  // cannot be reached in 550 nodes or costs more than the points left.
  std::int32_t findPathLength(const Vec3& destination) override;
  // Whether the box of the posture, centred on the point, touches nothing
  // (and, with needFloor, stands on something one cell below).
  bool fitsStandingAt(const Vec3& point, bool needFloor) override;
  bool fitsCrouchingAt(const Vec3& point, bool needFloor) override;
  bool fitsProneAt(const Vec3& point, bool needFloor) override;
  // 0.9 + 0.04 per action point above 5; less when overloaded; 0.9 of it
  // while sneaking.
  float getSpeedFactor() override;
  // Knocked off a ladder: the actor falls with the push and a physics
  // entity moves it from then on.
  float updatePhysics(EntityHandle strength, const Vec3& push) override;
  // A path finder exists, searching or walking; one think of its search.
  virtual bool hasPathFinder() { return pathFinder != nullptr; }
  virtual void searchPath();
  // The walk along a path just found: not when its end lies far from the
  // goal (the actor turns away instead).
  void startPathWalk();
  // The walk, run or climb action for the next stretch of the path.
  void startMoveAnimation();
  // A blocked start: a quarter unit toward the destination.
  void nudgeTowards(const Vec3& destination);
  // The first thing the actor's box touches is a door.
  bool touchesDoor();

  // ---- Sounds (actor_sounds.cpp). Every sound of an actor arrives here as
  // a code: 0 the death cry, 1 the active weapon's reload, 2 its empty
  // click, and from the sequence scripts -44 the running action's sound
  // point, -41 and -40 the right and left footsteps. The name comes from
  // the race's sound set, the action and the weapon; the sound plays at the
  // actor on its own channel (its entity index; the death cry on channel
  // 0), as a weapon (3), hit or death (4) or footstep (8) sound.
  void playSound(std::int32_t code) override;
  // The sound manager's side, virtual so that tests can listen: plays the
  // file at the actor with no velocity, asks whether the actor's channel
  // plays, sets its volume (0..127).
  virtual void playPositionedSound(std::int32_t channel, const String& path, std::int32_t type);
  virtual bool isSoundChannelPlaying();
  virtual void setSoundChannelVolume(std::int32_t volume);

  // ---- Reloading and the unarmed weapons (actor_reload.cpp).
  // The active weapon from the inventory's ammunition: "badItem" for no
  // weapon, nothing to do for one that takes none, the empty click and
  // "noAmmoLeft" when nothing fits.
  ActionResult reloadActiveWeapon() override;
  // The weapon in the hand loads the ammunition and the action points of
  // "reload" are paid, only when it took it; "badAP" changes nothing.
  ActionResult reload(std::int32_t hand, EntityHandle ammunition) override;
  // The active item has what its current mode needs.
  bool hasUsableWeapon() override;
  // The punch and kick of the race's rows of the unarmed tables, loaded
  // anew (the old ones destroyed) and never removable. A race without a
  // row keeps what it had and the error is reported.
  virtual void createUnarmedWeapons();

  // ---- Experience and level-up (actor_experience.cpp).
  // Adds experience (with the learning bonus); a new level levels up.
  bool addExperience(std::int32_t amount) override;
  // The level of the effective experience.
  std::int32_t getExperienceLevel() override;
  // The entity-table operations of levelling: raising the character to its
  // "Level" field, and gaining one level.
  void levelUp() override { applyLevelField(); }
  void setLevelFromExperience() override { gainLevel(); }
  // A "Level" above the character's: the experience it needs is added,
  // and at the new level the hit points are full, the points are spent and
  // "Level" is cleared.
  void applyLevelField();
  // Adds exactly the experience missing to the next level.
  void gainLevel();
  // What a new level does: the level-up sound for the player, the hit
  // points kept in proportion to the new maximum, the unarmed weapons
  // rebuilt, and for a computer-run character (or one raised to a preset
  // level) the new points spent.
  void levelUp(std::int32_t oldMaxHitPoints);
  // Spends the base layer's skill and perk points at random on a generator
  // of its own from the seed: the same seed and attributes choose the same
  // skills and perks on every peer.
  void distributeLevelPoints(std::uint32_t seed);

  // ---- Speech (actor_seams.cpp). Virtual, so that tests can stand in for
  // it.
  // The target speaks its click speech to this actor (World::sayClickSpeech
  // with this actor as the listener).
  virtual void hearClickSpeech(EntityHandle speaker);

  // ---- Healing (actor_healing.cpp): the patient's side of a skill use.
  // Dead: false; "steal" always; "doctor" for a wound, an unconscious
  // actor or a crippled location; "firstAid" for a wound.
  bool acceptsSkill(const String& skill) override;
  // heal.
  ActionResult applySkill(const String& skill, EntityHandle user, EntityHandle item) override;
  // First aid or doctoring by the healer with the item: the healer's roll,
  // the hit points and cripples it heals, the experience it earns; each
  // refusal a key with flag 0x01.
  ActionResult heal(const String& skill, EntityHandle healer, EntityHandle item);
  bool isFullyBandaged() { return status.bandageLevel > 2; }
  bool isBandaged() override { return isFullyBandaged(); }
  // Once a game hour: the heal rate added to the hit points (radiation can
  // make it negative and kill).
  void naturalHealingTick() override;

  // ---- Radiation, poison and overdose (actor_radiation.cpp).
  static constexpr std::int32_t maxRadiationLevel = 5;
  // Game-clock milliseconds between two poison steps of so many points:
  // fewer points, longer waits, the longest at one point.
  static std::int64_t poisonPeriod(std::int32_t poisonPoints);
  // The level of an amount of radiation points: 0 below 100 ... 5 from
  // 1000.
  static std::int32_t radiationLevelFor(std::int32_t radPoints);
  // Doses less the resistance's share (a cure is never reduced), with the
  // messages the change deserves.
  void addRadiation(float amount) override;
  void addPoison(float amount) override;
  // Above 20 x endurance knocks the actor out, above 30 x endurance kills.
  void addOverdose(float amount) override;
  // A poison step: two points less, one point of damage.
  void applyPoisonTick() override;
  // An overdose step: one point less, one point of damage while still
  // overdosed. Virtual, so that tests can stand in for it.
  virtual void overdoseTick();
  bool isAddicted() override;
  bool isOverdosed() override;
  bool isInWithdrawal() override;
  bool isRadiated() override;
  bool isPoisoned() override;
  // The level's penalties replace the previous level's.
  void updateRadiationLevel();
  void applyRadiationEffects(std::int32_t level);
  void removeRadiationEffects();

  // ---- Ally effects, turrets and small queries (actor_allies.cpp).
  // The effects of the living allies (same player) within 20 units, every
  // ten seconds. Virtual, so that tests can stand in for it.
  virtual void updateAllyEffects();
  // A turret used by a switch flips its arming.
  ActionResult use(EntityHandle user, EntityHandle target) override;
  void setActivated(bool on) override;
  bool isActivated() override { return turretArmed != 0; }
  // "Arming" or "Unarming" as the turret now is.
  void playArmingAction();
  // The health key of hit points over their maximum.
  String getHealthText() override;
  // What the last completed skill use acted on.
  EntityHandle getTrapHandle() override { return skillTarget; }
  bool isRecruitMaster() override { return isRecruitMasterFlag != 0; }
  bool isQuarterMaster() override { return isQuarterMasterFlag != 0; }
  // A trader or quartermaster that is awake.
  bool canBarter() override;
  EntityHandle getBarterInventoryHandle() override { return barterContainer; }
  // The container it replaces is destroyed.
  void setBarterInventoryHandle(EntityHandle container) override;
  // Off the map while deactivated; back on it when reactivated.
  bool isActive() override { return deactivated == 0; }
  void reactivate() override;
  void deactivate() override;
  // On the map, or only deactivated.
  bool isOnMap() override;

  // ---- Quantities (actor_quantities.cpp).
  // The named number of the actor within the zone; an unknown name is
  // reported and answers 0.
  std::int32_t quantity(const QuantityType& type, const Zone& zone) override;

  // ---- Picking up, dropping, using and stealing (actor_items.cpp). Each
  // takes an item out of one place and puts it into another, and puts it
  // back where it came from when the second step is refused.
  // A trap on the item: the first time this actor spots it ("trapFound"),
  // the next touch sets it off at the actor ("trapBooby"); a trap not
  // spotted goes off in its own test. The result names the trap.
  ActionResult checkBoobyTrap(EntityHandle item);
  // count of the item off the ground into the inventory; refused, it lies
  // where it lay. Unless skipChecks the item must be within reach.
  ActionResult pickUpItem(EntityHandle item, EntityHandle& out, std::int32_t count, bool skipChecks);
  // One of the item off the ground into the slot; what the slot held goes
  // into the inventory (destroyed when it is refused).
  ActionResult pickUpAndEquip(EntityHandle item, EntityHandle& out, std::int32_t slot, bool skipChecks);
  // Onto the ground at the actor's feet, from a slot or the inventory.
  ActionResult dropItem(EntityHandle item, EntityHandle& out, std::int32_t count) override;
  ActionResult dropFromInventory(EntityHandle item, EntityHandle& out, std::int32_t count);
  ActionResult dropEquipped(EntityHandle item, EntityHandle& out);
  ActionResult dropFromSlot(std::int32_t slot, EntityHandle& out);
  // Every lootable item of the container into the inventory; a refused one
  // goes back. The result of the last item tried.
  ActionResult takeAll(EntityHandle container) override;
  // How many of a stack its holder offers to looters and thieves: the
  // count less the held-back part, none for an item that is not lootable.
  static std::int32_t offeredPart(Entity& item);
  // The use of the item on the target (or of the target itself, for a null
  // item) at the end of the manipulation: an item used up by use leaves the
  // actor first.
  virtual ActionResult applyUse(EntityHandle target, EntityHandle item);
  // A use order through the command queue, run at once for an AI.
  ActionResult useItemOn(EntityHandle target, EntityHandle item, bool flag) override;
  // The carried or held item of the best healing (boost) value is used on
  // the actor itself; the value, 0 when none has any or the use is refused.
  float useBestHealingItem() override;
  float useBestBooster() override;
  // Takes (or plants) a count of an item from (on) another actor, against
  // the victim's detection score.
  virtual ActionResult stealItem(EntityHandle victim, EntityHandle item, std::int32_t count, bool planting);

  // ---- Fields, in the design's order after the Entity fields.
  std::uint8_t deactivated = 0;
  std::int32_t level = 0;
  // What the last completed skill use acted on.
  EntityHandle skillTarget;
  std::vector<Vec3> killPositions;
  // One count per row of the race table.
  std::vector<std::int32_t> killsByRace;
  std::uint8_t turretArmed = 0;
  // Owned effect entities.
  EntityHandleList effectLinks;
  std::int32_t guiSlot = 0;
  // 0 stand, 1 crouch, 2 prone: where the actor is heading, and what the
  // player chose (it returns there when idle).
  std::int32_t wantedStance = 0;
  std::int32_t selectedStance = 0;
  ActorStatus status;
  AttributeSet attributes;
  String posture;
  String currentAction;
  String startPosture;
  std::uint8_t makeDead = 0;
  // The variant of the "Death" action; empty for an ordinary death.
  String deathType;
  std::uint8_t deathFinished = 0;
  std::uint8_t alwaysFriend = 0;
  std::uint8_t startBurrowed = 0;
  EntityHandle unarmedSlot1;
  std::int32_t unarmedMode1 = -1;
  EntityHandle unarmedSlot2;
  std::int32_t unarmedMode2 = -1;
  float knockDownChance = 0.1f;
  // One flag per hit location, bit n for location n.
  std::uint16_t crippledLocations = 0;
  std::uint8_t unconscious = 0;
  // Seconds left; -1.0 keeps the actor down until it is woken.
  float unconsciousTime = 0.0f;
  std::int32_t standHeight = defaultStandHeight;
  // Game time in milliseconds of the last think that ran.
  std::int64_t timeSinceRun = -10;
  std::int64_t nextPoisonThink = 0;
  std::int64_t nextOverdoseTime = 0;
  bool stunned = false;
  // Game time in milliseconds at which the stun ends.
  std::int64_t stunEnd = 0;
  std::uint8_t immuneFriendly = 0;
  std::uint8_t havingTurn = 0;
  std::uint8_t overwatch = 0;
  String randomSpeech;
  String clickSpeech;
  std::uint8_t enableScriptEvents = 0;
  EntityHandle inventory;
  EntityHandle barterContainer;
  HandSlot handSlots[handSlotCount];
  // 0 the first hand, 1 the second.
  std::uint8_t currentHand = 0;
  // The running or finished path search of the current move order; null
  // when not moving.
  std::unique_ptr<PathFinder> pathFinder;
  // The current move order runs.
  std::uint8_t running = 1;
  // Action points a walk leaves unspent.
  std::int32_t apReserve = 0;
  EntityHandle sneakLink;
  // What a running "Magic" action uses, and the item used on it.
  EntityHandle useTarget;
  EntityHandle useItem;
  // Action points a pending skill use still owes.
  float skillBank = 0.0f;
  // Thinks spent blocked, and where the actor tried to step when it was.
  std::int32_t stuckCounter = 0;
  Vec3 waitPosition;
  // Normalises what face is given: a walk faces the same way step after
  // step.
  NormalisedMemo facingMemo;
  // World time at which queued commands run (0: none pending), and until
  // which the animation holds.
  float queuedCommandDelay = 0.0f;
  float busyUntil = 0.0f;
  std::uint8_t isRecruitMasterFlag = 0;
  std::uint8_t isQuarterMasterFlag = 0;
  std::uint8_t canBarterFlag = 0;
  std::uint8_t canGambleFlag = 0;
  // Keeps the turn from ending by itself.
  std::uint8_t keepTurn = 0;
  std::deque<QueuedCommand> queue;
  // The pending skill use (or the item being picked up and its count).
  EntityHandle pendingTarget;
  EntityHandle pendingItem;
  std::int32_t pendingIndex = -1;
  std::int32_t waypointIndex = -1;
  Vec3 guardPoint;
  std::uint8_t loner = 0;
  std::uint8_t leader = 0;
  std::uint8_t team = 0;
  std::uint8_t allyTrait = 0;
  std::int64_t nextCheck = 0;
  Vec3 attackDirection;
  EntityHandle foundTrap;
  // The sprite set has the "Climb" and "Crouch" postures.
  std::uint8_t climbSupport = 0;
  std::uint8_t crouchSupport = 0;
  CombatMessage attackMessage;
  CombatMessage lastHitMessage;
  // Bit 0 below half health with its perk, bit 1 below a fifth with its
  // perk, bit 2 the unarmed evasion.
  std::int32_t perkConditions = 0;

  // ---- Beyond the design's fields.
  // How deep onSequenceEnd runs inside itself: a sprite whose sequences
  // all end at once must not recurse without end.
  std::int32_t sequenceEndDepth = 0;
  // Set while a corpse read from its file runs its death sequence to the
  // end: that death is over, and whatever blood lay under it is an entity
  // of its own, stored and read beside it.
  bool restoringCorpse = false;
  // The single-use weapon an attack's release is firing: a death the
  // release itself brings (its blast reaching the attacker) leaves it in
  // the hand, where the release spends it, rather than in the corpse.
  EntityHandle weaponBeingSpent;

 private:
  // Healing (actor_healing.cpp): the two skills after the common checks;
  // the healing item's own use; a bound of a heal with the healer's perk,
  // doubled when critical.
  ActionResult giveFirstAid(ActionResult result, EntityHandle healer, EntityHandle item);
  ActionResult giveDoctoring(ActionResult result, EntityHandle healer, EntityHandle item);
  void useHealingItem(EntityHandle healer, EntityHandle item);
  std::int32_t healBound(EntityHandle healer, std::int64_t bound, bool critical);
  // Ally effects (actor_allies.cpp): applies or takes off an effect whose
  // flag says whether it is in force.
  void switchAllyEffect(std::uint8_t& inForce, bool wanted, const Attributes& record);
  // Quantities (actor_quantities.cpp): "Anywhere", or the zone's test.
  bool zoneHolds(const Zone& zone);

  // The map cell of a point's footprint corner (the box minimum of an
  // actor standing there).
  MapPoint cellOf(const Vec3& point) const;
  // Where the actor stands when its box's corner is at the cell: paths and
  // goals are kept as corner cells.
  Vec3 standingAt(const MapPoint& cell) const;
  // The actor's box of the height with its footprint centred on the point.
  MapBox boxAt(const Vec3& point, std::int32_t height) const;
  // The first map object a box touches, the actor's own excepted.
  MapObjectCore* touching(const MapBox& area);
  // Whether all that the area touches touches the actor's box already.
  bool onlyTouchesWhatHoldsIt(const MapBox& area);
  // Whether the actor's box of the height, centred on the point, touches
  // nothing; with needFloor, something must lie right below it. The body
  // of the standing, crouching and prone tests.
  bool boxFitsAt(const Vec3& point, std::int32_t height, bool needFloor);
  // World units of walking an action point pays for in the current
  // posture: 1.5 standing (and running, when it counts), 1.0 climbing, 0.85
  // crouched, 0.65 prone; each rank of the movement perk 20 % more.
  float walkRate(bool countRunning);
  // Faces the direction; a zero vector, or one that is no number or
  // infinite, leaves the facing as it is.
  void face(const Vec3& direction);
  // Queues a posture command and runs the queue.
  void queuePosture(std::uint8_t opcode);
  // Falls along the direction: back ("Fallback", facing against it) when it
  // comes from more than 90 degrees off the facing, else forward; lying.
  void fallAlong(const Vec3& direction);
  // A physics entity carries the actor down from where it is, from rest.
  void dropFromHere();
  // Puts the count of the item on the ground at the actor's feet; the
  // stack it now lies in. Let go on a ladder or during a fall, it falls
  // to the floor too rather than hang where the hand opened.
  EntityHandle putDownHere(EntityHandle item, std::int32_t count);
  // What the actor lets go of on a ladder falls from rest; what it lets go
  // of while a physics entity carries it falls on with it, at its speed
  // (from rest it would land at once on the top of the faster body).
  void letFallBeside(EntityHandle thing, const char* name);
  // Applies a box of the height with the actor's width and depth.
  void applyBox(std::int32_t height);
  // Starts the sequence of the shown posture (the one left, during a
  // posture step), action, item and mode; false when the sprite has none of
  // the four names.
  bool startActionSequence(const String& shownPosture);
  void runDeathToEnd();
  // The corpse's map shape: no height, the sprite offset from the box's
  // width and depth, flagged as lying.
  void takeCorpseShape();
  void applyOverrideItems();
  // Takes every item the actor holds (hands, overrides, pack) off the map.
  void keepHeldItemsOffMap();
  // Forgets the slot, unarmed-attack and timed-effect links that name
  // nothing of the actor's own; see there.
  void forgetLinksToOthers();
  // The actor's own inventory, or the null entity when the link names
  // anything else (a damaged file: another character, the actor itself):
  // the actor then carries nothing and takes nothing in.
  Entity* pack();
  // The three switches of the perk effects, from the condition bits, and
  // the bits the switches stand for.
  void applyPerkSwitches();
  std::int32_t perkConditionsOfSwitches() const;

  // The sound names refused so far (run time only): a shot or a reload
  // that repeats one is not warned about again.
  periphery::RepeatedDataName refusedSounds_;
};

// Gives an item taken out for a use back to its holder: into the pack, or
// laid at the holder's feet when the pack will not take it.
void keepOrLayDown(Entity& holder, EntityHandle item);

// How many an item that leaves a slot takes along: the whole stack (a
// character file may give a hand more than one), at least one.
std::int32_t slotItemCount(EntityHandle item);
