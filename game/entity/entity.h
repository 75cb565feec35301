#pragma once
// Entity: the base of every game object (characters, AI brains, squad
// controllers, items, doors, lights, effects, markers). It declares the
// operations of all of them as one table with "not this kind" defaults, so
// that callers never test a type before they call: a door answers isDoor
// with true, everything else false; an actor answers getHitPoints,
// everything else 0. The classes of the other subsystems override what
// they are.
//
// The numbers in the comments are the operations' slots: the order of the
// table is kept as the design lists it, and later classes are written
// against it. Operations added for the other subsystems follow the numbered
// table. No operation is const: handles resolve on every use and a stale one
// is reset where it is stored, so even a question may change the entity.
// "return {}" answers the default record: the default action result
// ("doesNothing"), the default line-of-fire result (failed), the null
// handle, the empty text.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/image/rect.h"
#include "engine/math/matrix3.h"
#include "engine/math/matrix34.h"
#include "engine/math/vec3.h"
#include "engine/report/once_per_name.h"
#include "engine/string/string.h"
#include "game/core/action_result.h"
#include "game/entity/base_entity.h"
#include "game/entity/estream.h"
#include "game/world/entity_handle.h"

class ActorStatus;
class Attributes;
class BIStream;
class BOStream;
class CombatMessage;
struct Command;
class GameEvent;
class LightSource;
class MapObjectCore;
class Render;
struct SpriteDrawRecord;
class Stats;
class WeaponMode;
class Zone;
struct Addiction;
struct LightSettings;

// The three values of a sequence script's release command.
struct SequenceRelease {
  std::int32_t values[3] = {0, 0, 0};
};

// Names and values of an AI's desires, as getDesireList fills them.
using DesireList = std::vector<std::pair<String, float>>;

class Entity : public BaseEntity, public EntityStreamStruct {
 public:
  // The class object of an entity class: it makes objects of the class and
  // names it. Each class derives its own (Actor::ClassTypeActor, ...).
  class ClassType {
   public:
    ClassType() = default;
    ClassType(const ClassType&) = delete;
    ClassType& operator=(const ClassType&) = delete;
    virtual ~ClassType();
    // Makes a new object of the class, with a slot in the World's entity
    // table when addToWorld is set; then its defaults, then onCreated (only
    // with a slot). Null when the table is full: nothing is made.
    virtual Entity* create(bool addToWorld) const;  // 0
    virtual String getName() const;                 // 1 "Entity"
    virtual std::uint32_t getFlags() const;         // 2 see entity_class_flags.h

    // The 1-based number that registration gave the class; 0 while it is
    // not registered.
    std::int32_t classIndex = 0;
  };
  static ClassType classType;

  Entity();
  Entity(const Entity&) = delete;
  Entity& operator=(const Entity&) = delete;

  // clang-format off
  // ---- 0-4: map object and sprite (lightAt and getDrawInfo: MapEntity;
  // initDefaults, startDefaultSequence, setSprite: BaseEntity).
  // The ground marker, the fade and the partly-seen look over the
  // BaseEntity record; nothing without a sprite.
  void getDrawInfo(Render* render, SpriteDrawRecord& record) override;  // 1
  void initDefaults() override;                                          // 2
  // Starts the named sequence, schedules the first step (now, unless a think
  // is due already) and runs it.
  bool startDefaultSequence(const String& name) override;  // 3

  // ---- 5-33: life cycle, thinking, sequences and names.
  virtual void onMissionStart() {}                                           // 5
  virtual void postLoad();                                                   // 6 re-tag, re-arm the trap
  // Runs postLoad unless it has run for this entity. An entity file read
  // while a mission is read (an override that takes an owned entity from
  // its file) post-loads what it makes; the World's pass after the read
  // must not run it again: the tag would be registered twice, and a switch
  // would act twice on the entity.
  void postLoadOnce();
  virtual void onCreated() {}                                                // 7
  virtual void refreshInventory() {}                                         // 8
  virtual void recomputeAttributes() {}                                      // 9
  virtual void destroy();                                                    // 10
  virtual void remove(const String& how);                                    // 11 calls destroy
  virtual void explode();                                                    // 12
  virtual void onCaptureDropped() {}                                         // 13
  virtual void updateGeometry() {}                                           // 14
  virtual void onSequenceEnd() {}                                            // 15
  virtual void reservedHookA() {}                                            // 16 nothing calls it
  virtual void reservedHookB() {}                                            // 17 nothing calls it
  virtual void onSequenceSignal(std::int32_t) {}                             // 18
  float spritePixelTest(Render& render, Point at) override;                  // 19
  // Runs think and gameThink when their times have come. The World calls
  // it only for entities with a think due, as the mirror of the two times
  // in their entry says; a class whose override does work of its own on
  // every tick sets updateEveryTick in its constructor.
  virtual void updateThinks();                                               // 20
  virtual void think() {}                                                    // 21
  virtual void gameThink() {}                                                // 22
  virtual void playSound(std::int32_t) {}                                    // 23
  virtual String getSoundType() { return String(); }                         // 24
  virtual Vec3 getVelocity() { return Vec3{}; }                              // 25
  virtual void setLightSettings(const LightSettings&) {}                     // 26
  virtual void setAttached(EntityHandle handle) { attached = handle; }       // 27
  virtual void setInternalName(const String& name) { internalName = name; }  // 28
  virtual String getInternalName() { return internalName; }                  // 29
  virtual String getDisplayName() { return displayName; }                    // 30
  virtual String getHealthText() { return String(); }                        // 31
  virtual String getStatusText() { return String(); }                        // 32
  virtual String getUseAction() { return displayName; }                      // 33

  // ---- 34-70: type tests and item kinds.
  virtual bool needsUseTarget() { return false; }            // 34
  virtual bool hasTimer() { return false; }                  // 35
  virtual bool hasFrequency() { return false; }              // 36
  virtual bool isCollectable() { return false; }             // 37
  virtual bool isSingleUse() { return false; }               // 38
  virtual bool isArmour() { return false; }                  // 39
  virtual bool isWeapon() { return false; }                  // 40
  virtual bool isAmmo() { return false; }                    // 41
  virtual bool isKey() { return false; }                     // 42
  virtual bool isContainer() { return false; }               // 43
  virtual bool isUnarmed() { return false; }                 // 44
  virtual bool isAI() { return false; }                      // 45
  virtual bool isController() { return false; }              // 46
  bool isActor() override { return false; }                  // 47
  virtual bool getActorStateFlag() { return false; }         // 48
  virtual bool isLight() { return false; }                   // 49
  virtual bool usesDriverRelations() { return false; }       // 50
  virtual bool isReservedMarker() { return false; }          // 51
  virtual bool isVehicleWeapon() { return false; }           // 52
  bool isUsable() override { return false; }                 // 53
  virtual bool isDead() { return false; }                    // 54
  virtual bool isAIControlled() { return false; }            // 55
  virtual bool isTrap() { return false; }                    // 56
  virtual bool isSentryAI() { return false; }                // 57
  virtual bool isGeiger() { return false; }                  // 58
  virtual bool isWayPoint() { return false; }                // 59
  virtual bool isSpawnPoint() { return false; }              // 60
  virtual bool isFlagPoint() { return false; }               // 61
  virtual bool isAlarm() { return false; }                   // 62
  virtual bool isTransient() { return false; }               // 63
  virtual bool isSwitch() { return false; }                  // 64
  bool isDoor() override { return false; }                   // 65
  virtual bool isTurret() { return false; }                  // 66
  virtual bool isBreakable() { return false; }               // 67
  virtual bool isCaptureItem() { return false; }             // 68
  virtual bool isTrapDoor() { return false; }                // 69
  virtual std::int32_t getInventoryCategory() { return 0; }  // 70

  // ---- 71-97: use, item stacks, equipment hooks and the Broken flag.
  virtual ActionResult use(EntityHandle, EntityHandle) { return {}; }  // 71 user, target
  virtual EntityHandle split(std::int32_t) { return EntityHandle(); }  // 72 count
  virtual bool merge(EntityHandle, std::int32_t) { return false; }     // 73 item, count
  virtual bool canMergeWith(EntityHandle) { return false; }            // 74
  virtual bool canBeRemoved() { return true; }                         // 75
  virtual void setCanBeRemoved(bool) {}                                // 76
  virtual bool isUnique() { return false; }                            // 77
  virtual void setUnique(bool) {}                                      // 78
  virtual bool meetsRequirements(const Attributes&) { return true; }   // 79
  virtual const Stats& getRequiredStats();                             // 80 shared empty
  virtual void onEquip(EntityHandle, std::int32_t) {}                  // 81 actor, slot
  virtual void onUnequip(EntityHandle) {}                              // 82 actor
  virtual void onAddedToInventory(EntityHandle) {}                     // 83 holder
  virtual void onRemovedFromInventory(EntityHandle) {}                 // 84 holder
  virtual std::int32_t getCount() { return 0; }                        // 85
  virtual std::int32_t getNonLootableCount() { return 0; }             // 86
  virtual bool isLootable() { return false; }                          // 87
  virtual void setMemberFlag(bool) {}                                  // 88
  virtual std::int32_t getValueBase() { return 0; }                    // 89
  virtual std::int32_t getRankRequired() { return 0; }                 // 90
  virtual float getWeight() { return 0.0f; }                           // 91
  virtual void setCount(std::int32_t) {}                               // 92
  virtual void setNonLootableCount(std::int32_t) {}                    // 93
  virtual bool breakItem();                                            // 94
  virtual bool isBroken() { return broken != 0; }                      // 95
  virtual bool repairItem();                                           // 96
  virtual std::int32_t getTargetDifficulty() { return 15; }            // 97

  // ---- 98-141: squad controller.
  virtual void setupGroup() {}                                                    // 98
  virtual bool updateMember(EntityHandle) { return false; }                       // 99
  virtual bool removeMember(EntityHandle) { return false; }                       // 100
  virtual void setMoveTypePriority(std::int32_t) {}                               // 101
  virtual void setWorkingZone(const Zone&) {}                                     // 102
  virtual void setRetreatZone(const Zone&) {}                                     // 103
  virtual void setMoveTargetTag(const String&) {}                                 // 104
  virtual void setAggression(std::int32_t) {}                                     // 105
  virtual void setCommunication(std::int32_t) {}                                  // 106
  virtual void setMobility(std::int32_t) {}                                       // 107
  virtual std::int32_t getMoveTypePriority() { return 0; }                        // 108
  virtual void getWorkingZone(Zone&) {}                                           // 109 copies out
  virtual void getRetreatZone(Zone&) {}                                           // 110 copies out
  virtual String getMoveTargetTag() { return String(); }                          // 111
  virtual std::int32_t getAggression() { return 0; }                              // 112
  virtual std::int32_t getCommunication() { return 0; }                           // 113
  virtual std::int32_t getMobility() { return 0; }                                // 114
  virtual String getControllerType() { return String(); }                         // 115
  virtual void setControllerType(const String&) {}                                // 116
  virtual void setMoveTypeDeactivate() {}                                         // 117
  virtual void setMoveTypeWaypoints(const String&) {}                             // 118 tag
  virtual void setMoveTypeStationary() {}                                         // 119
  virtual void setMoveTypePerimeterZone() {}                                      // 120
  virtual void setMoveTypeFollow(EntityHandle) {}                                 // 121
  virtual void setMoveTypeFlee() {}                                               // 122
  virtual void setKillTargetTag(const String&, std::int32_t) {}                   // 123 tag, urgency
  virtual String getKillTargetTag() { return String(); }                          // 124
  virtual void onAlarm(EntityHandle) {}                                           // 125
  virtual void sayTaunt(EntityHandle, std::int32_t) {}                            // 126 speaker, kind
  virtual float getMemberWaitTime(EntityHandle) { return 0.0f; }                  // 127
  virtual String getMemberWaypointAction(EntityHandle) { return String(); }       // 128
  virtual bool isMemberWaypointRepeat(EntityHandle) { return false; }             // 129
  virtual float getMoveScore(EntityHandle, Vec3&) { return 0.0f; }                // 130 member, destination
  virtual EntityHandle pickTarget(EntityHandle, bool) { return EntityHandle(); }  // 131 member, wantAlive
  // 132 member, item
  virtual EntityHandle pickCorpse(EntityHandle, const String&) { return EntityHandle(); }
  virtual float getMemberPriority(EntityHandle) { return 0.0f; }                  // 133
  virtual bool hasAlertedMember() { return false; }                               // 134
  virtual float reservedRatingA(EntityHandle, EntityHandle) { return 0.0f; }      // 135
  virtual float reservedRatingB(EntityHandle, EntityHandle) { return 0.0f; }      // 136
  virtual float getFleeDirection(EntityHandle, Vec3&) { return 0.0f; }            // 137 member, destination
  virtual Vec3 getFacingOf(EntityHandle entity);                                  // 138
  virtual std::int64_t getThreatMask(EntityHandle) { return 0; }                  // 139
  virtual void planMemberMove(EntityHandle, Vec3&) {}                             // 140 member, destination
  // 141 member, point, ignoreZone
  virtual bool isPointAllowed(EntityHandle, const Vec3&, bool) { return false; }

  // ---- 142-167: AI brains (BaseAI 142-160, SentryAI 161-167).
  virtual bool isInactive() { return true; }                          // 142
  virtual void notifyEvent(const GameEvent&) {}                       // 143
  virtual void setController(EntityHandle) {}                         // 144
  virtual EntityHandle getController() { return EntityHandle(); }     // 145
  virtual void getDesireList(DesireList&) {}                          // 146
  virtual String getNature() { return String(); }                     // 147
  virtual void stopActions(bool) {}                                   // 148
  virtual EntityHandle getCurrentTarget() { return EntityHandle(); }  // 149
  virtual bool wantsToAct() { return false; }                         // 150
  virtual bool isSleeping() { return false; }                         // 151
  virtual void setSleeping(bool) {}                                   // 152
  virtual void setNextDecisionTime(float) {}                          // 153
  virtual void decideNow() {}                                         // 154
  virtual void reactToSneak() {}                                      // 155
  virtual bool blocksMove(MapObjectCore*) { return false; }           // 156
  virtual void canPassObject(MapObjectCore*) {}                       // 157
  virtual void chooseAction(EntityHandle) {}                          // 158
  virtual String getTauntSet() { return "None"; }                     // 159
  virtual bool hasStrongDesire() { return false; }                    // 160
  virtual void setSentryMode(std::int32_t) {}                         // 161
  virtual std::int32_t getSentryMode() { return 0; }                  // 162
  virtual void setSentryAccuracy(std::int32_t) {}                     // 163
  virtual std::int32_t getSentryAccuracy() { return 0; }              // 164
  virtual void clearSentryTargets() {}                                // 165
  virtual void setSentryUserTarget(EntityHandle, const String&) {}    // 166 target, location
  virtual void onSentryHit(EntityHandle) {}                           // 167 attacker

  // ---- 168-237: Actor: condition, posture and state queries.
  virtual float getWoundLevel() { return 0.0f; }                                    // 168
  virtual float getHealScore() { return 0.0f; }                                     // 169
  virtual float getCureScore() { return 0.0f; }                                     // 170
  virtual float getBoostScore() { return 0.0f; }                                    // 171
  virtual float getPoisonLevel() { return 0.0f; }                                   // 172
  virtual float getAntidoteScore() { return 0.0f; }                                 // 173
  virtual float getRadiationLevel() { return 0.0f; }                                // 174
  virtual float getRadiationCureScore() { return 0.0f; }                            // 175
  virtual float getHealValue(EntityHandle) { return 0.0f; }                         // 176 user
  virtual float getCureValue(EntityHandle) { return 0.0f; }                         // 177 user
  virtual float getBoostValue(EntityHandle) { return 0.0f; }                        // 178 user
  virtual float getRadCureValue(EntityHandle) { return 0.0f; }                      // 179 user
  virtual void setSequence(const String&, const String&) {}                         // 180 action, second
  virtual String getCurrentAction() { return String(); }                            // 181
  virtual bool isIdleAction() { return false; }                                     // 182
  virtual bool isMoving() { return false; }                                         // 183
  virtual bool isClimbing() { return false; }                                       // 184
  virtual bool canBeInterrupted() { return false; }                                 // 185
  virtual bool isFallen() { return false; }                                         // 186
  virtual void getUp() {}                                                           // 187
  virtual bool isAttacking() { return false; }                                      // 188
  virtual bool canWalk() { return false; }                                          // 189
  virtual void setStandPosture(bool) {}                                             // 190
  virtual void setPronePosture(bool) {}                                             // 191
  virtual bool isHumanoid() { return false; }                                       // 192
  virtual float getSpeedFactor() { return 1.0f; }                                   // 193
  virtual bool isEncumbered() { return false; }                                     // 194
  virtual bool isStanding() { return false; }                                       // 195
  virtual bool isCrouching() { return false; }                                      // 196
  virtual bool isProne() { return false; }                                          // 197
  virtual std::int32_t getSelectedStance() { return 0; }                            // 198
  virtual bool isHidden() { return false; }                                         // 199
  virtual String getPosture() { return String(); }                                  // 200
  virtual void setSneaking(bool) {}                                                 // 201
  virtual bool isBurrowed() { return false; }                                       // 202
  virtual void setBurrowed(bool) {}                                                 // 203
  virtual bool skillCheck(const String&, std::int32_t) { return false; }            // 204 stat, minimum
  // 205 skill, user, item
  virtual ActionResult applySkill(const String&, EntityHandle, EntityHandle) { return {}; }
  virtual String getActiveSkillName() { return String(); }                          // 206
  virtual EntityHandle getTrapHandle() { return EntityHandle(); }                   // 207
  virtual bool providesSkill(const String& skill);                                  // 208
  virtual bool acceptsSkill(const String&) { return false; }                        // 209
  virtual bool canBeUsedBy(EntityHandle, EntityHandle) { return false; }            // 210 user, target
  virtual bool isRecruitMaster() { return false; }                                  // 211
  virtual bool isQuarterMaster() { return false; }                                  // 212
  virtual bool canBarter() { return false; }                                        // 213
  virtual bool canGamble() { return false; }                                        // 214
  virtual std::int32_t getRepairAmount() { return 0; }                              // 215
  virtual float getKnockDownChance() { return 0.0f; }                               // 216
  virtual void wakeUp() {}                                                          // 217
  virtual ActionResult crippleLocation(std::int32_t, std::int32_t) { return {}; }   // 218 location, value
  // 219 extra damage, forced, permanent
  virtual ActionResult knockOut(std::int32_t, bool, bool) { return {}; }
  virtual ActionResult dropHandWeapon(std::int32_t, std::int32_t) { return {}; }    // 220 hand, value
  virtual ActionResult damageHandWeapon(std::int32_t, std::int32_t) { return {}; }  // 221 hand, extra
  virtual ActionResult resolveMeleeHit(CombatMessage&) { return {}; }               // 222
  virtual ActionResult resolveRangedHit(CombatMessage&) { return {}; }              // 223
  virtual void stun(float) {}                                                       // 224 seconds
  virtual bool isRightLegCrippled(bool) { return false; }                           // 225 ignoreTrait
  virtual bool isLeftLegCrippled(bool) { return false; }                            // 226
  virtual bool isRightArmCrippled(bool) { return false; }                           // 227
  virtual bool isLeftArmCrippled(bool) { return false; }                            // 228
  virtual bool isBlinded(bool) { return false; }                                    // 229
  virtual bool isWinded(bool) { return false; }                                     // 230
  virtual bool isImmobile(bool) { return false; }                                   // 231
  virtual bool isConcussed(bool) { return false; }                                  // 232
  virtual bool isStunned(bool) { return false; }                                    // 233
  virtual bool isUnconscious() { return false; }                                    // 234
  virtual bool isBandaged() { return false; }                                       // 235
  virtual std::int32_t findPathLength(const Vec3&) { return -1; }                   // 236
  virtual bool hasPath() { return false; }                                          // 237

  // ---- 238-298: Actor: movement, combat and items.
  virtual void moveStep() {}                                                   // 238
  // 239 goal, run, tolerance, effort, extra
  virtual void moveTo(const Vec3&, bool, float, float, std::int32_t) {}
  virtual Vec3 getPosition() { return position; }                              // 240
  virtual bool fitsStandingAt(const Vec3&, bool) { return false; }             // 241 point, needFloor
  virtual bool fitsCrouchingAt(const Vec3&, bool) { return false; }            // 242
  virtual bool fitsProneAt(const Vec3&, bool) { return false; }                // 243
  virtual bool fitsAt(const Vec3&) { return false; }                           // 244
  virtual bool isAlive() { return false; }                                     // 245
  virtual ActionResult pickUp(EntityHandle, std::int32_t) { return {}; }       // 246 item, flag
  virtual void onActionFrame() {}                                              // 247
  // 248
  virtual ActionResult useOn(EntityHandle, EntityHandle, EntityHandle) { return {}; }
  virtual LineOfFireResult checkFireLineTo(EntityHandle, bool) { return {}; }  // 249 target, calledShot
  virtual LineOfFireResult checkFireLineAt(const Vec3&) { return {}; }         // 250
  // 251 target, location, calledShot
  virtual LineOfFireResult attack(EntityHandle, const String&, bool) { return {}; }
  virtual LineOfFireResult attackPoint(const Vec3&) { return {}; }             // 252
  virtual void takeDamage(CombatMessage&) {}                                   // 253
  virtual void hearCombat(CombatMessage&) {}                                   // 254
  virtual void onAttacked(EntityHandle, std::int32_t, std::int32_t, std::int32_t, const String&,
                          const Vec3*) {}  // 255 attacker, rounds, damage, location, damage type, direction
  // 256 killer, rounds, damage, type
  virtual void onKilled(EntityHandle, std::int32_t, std::int32_t, const String&) {}
  virtual void addKillCredit(EntityHandle) {}                             // 257 victim
  virtual void recordKill(EntityHandle) {}                                // 258 victim
  virtual bool isCorpse() { return false; }                               // 259
  virtual void onSequenceRelease(const SequenceRelease&) {}               // 260
  virtual EntityHandle getActiveItem() { return EntityHandle(); }         // 261
  virtual EntityHandle getOffHandItem() { return EntityHandle(); }        // 262
  virtual ActionResult chooseWeapon() { return {}; }                      // 263
  virtual ActionResult reload(std::int32_t, EntityHandle) { return {}; }  // 264 hand, ammunition
  virtual bool hasUsableWeapon() { return false; }                        // 265
  virtual bool isActionReady() { return false; }                          // 266
  virtual void startTurn() {}                                             // 267
  // The item operations name their item and hand back the entity that ends
  // up holding or being the items in out.
  virtual ActionResult equipFromSlot(EntityHandle, EntityHandle&, std::int32_t, bool) { return {}; }    // 268
  virtual ActionResult unequipSlot(std::int32_t, EntityHandle&) { return {}; }                          // 269
  virtual ActionResult takeFromInventory(EntityHandle, EntityHandle&) { return {}; }                    // 270
  virtual ActionResult addItem(EntityHandle, EntityHandle&, std::int32_t, bool) { return {}; }          // 271
  virtual ActionResult removeItem(EntityHandle, EntityHandle&, std::int32_t) { return {}; }             // 272
  virtual ActionResult unequipHand(std::int32_t, EntityHandle&) { return {}; }                          // 273
  virtual ActionResult unequipItem(EntityHandle, EntityHandle&) { return {}; }                          // 274
  virtual ActionResult equipItem(EntityHandle, EntityHandle&, std::int32_t) { return {}; }              // 275
  virtual ActionResult placeItemNearby(EntityHandle, EntityHandle&, std::int32_t) { return {}; }        // 276
  virtual ActionResult dropItemsNearby(EntityHandle, EntityHandle&, std::int32_t, bool) { return {}; }  // 277
  virtual ActionResult placeHandItemNearby(std::int32_t, EntityHandle&) { return {}; }                  // 278
  virtual ActionResult releaseHandSlot(std::int32_t, EntityHandle&) { return {}; }                      // 279
  // 280
  virtual ActionResult dropInventoryItem(EntityHandle, EntityHandle&, std::int32_t, bool) { return {}; }
  virtual ActionResult dropItem(EntityHandle, EntityHandle&, std::int32_t) { return {}; }               // 281
  virtual ActionResult transferItem(EntityHandle, EntityHandle&, std::int32_t) { return {}; }           // 282
  virtual ActionResult takeStackPart(EntityHandle, std::int32_t) { return {}; }                         // 283
  virtual void swapActiveHand() {}                                                                      // 284
  virtual bool holdsItem(EntityHandle) { return false; }                                                // 285
  virtual bool isHand2Active() { return false; }                                                        // 286
  virtual bool isHand1Active() { return false; }                                                        // 287
  // 288 hand 0..2
  virtual EntityHandle getHandItem(std::int32_t) { return EntityHandle(); }
  virtual ActionResult equipBest(bool) { return {}; }                                                   // 289
  virtual bool holdsItemTagged(const String&) { return false; }                                         // 290
  virtual bool isEquipped(EntityHandle) { return false; }                                               // 291
  virtual bool findItemTagged(const String&) { return false; }                                          // 292
  virtual bool containsItem(EntityHandle) { return false; }                                             // 293
  virtual bool hasItemTagged(const String& tag);                                                        // 294
  virtual bool hasItem(EntityHandle item);                                                              // 295
  // 296 target, item, flag
  virtual ActionResult useItemOn(EntityHandle, EntityHandle, bool) { return {}; }
  virtual ActionResult canEquip(EntityHandle) { return {}; }                                            // 297
  virtual ActionResult checkReach(EntityHandle) { return {}; }                                          // 298

  // ---- 299-353: Actor: attributes, status, waypoints and inventories.
  virtual const Attributes& getAttributes();                                  // 299 shared empty
  virtual const Attributes& getBaseAttributes();                              // 300 shared empty
  virtual const Attributes& getModifierAttributes();                          // 301 shared empty
  virtual const Attributes& getCurrentAttributes();                           // 302 shared empty
  virtual void setAttributes(const Attributes&) {}                            // 303
  virtual const ActorStatus& getActorStatus();                                // 304 shared empty
  virtual void setActorStatus(const ActorStatus&) {}                          // 305
  virtual void spendActionPoints(const String&) {}                            // 306 action
  virtual void refundActionPoints(float) {}                                   // 307 delta
  virtual float getActionPoints() { return 0.0f; }                            // 308
  virtual float getActionPointFraction() { return 0.0f; }                     // 309
  virtual void resetActionPoints(bool) {}                                     // 310
  virtual bool isMale() { return false; }                                     // 311
  virtual bool isFemale() { return false; }                                   // 312
  virtual String getGenderName();                                             // 313
  virtual String getRace() { return "None"; }                                 // 314
  virtual void applyModifiers(const Attributes&) {}                           // 315
  virtual void removeModifiers(const Attributes&) {}                          // 316
  // 317 min, max, field
  virtual std::int32_t applyStatusChange(std::int32_t, std::int32_t, const String&) { return 0; }
  virtual bool addExperience(std::int32_t) { return false; }                  // 318
  virtual void levelUp() {}                                                   // 319
  virtual void setLevelFromExperience() {}                                    // 320
  virtual std::int32_t getExperienceLevel() { return -1; }                    // 321
  virtual void addRadiation(float) {}                                         // 322
  virtual void addPoison(float) {}                                            // 323
  virtual void addOverdose(float) {}                                          // 324
  virtual void applyPoisonTick() {}                                           // 325
  virtual bool isAlwaysFriend() { return false; }                             // 326
  virtual void applyConsumable(const ActorStatus&) {}                         // 327
  virtual std::int32_t getHitPoints() { return 0; }                           // 328
  virtual bool isAddicted() { return false; }                                 // 329
  virtual bool isOverdosed() { return false; }                                // 330
  virtual bool isInWithdrawal() { return false; }                             // 331
  virtual bool isRadiated() { return false; }                                 // 332
  virtual bool isPoisoned() { return false; }                                 // 333
  virtual bool isChemLimitExceeded() { return false; }                        // 334
  virtual float getPauseTime() { return 0.0f; }                               // 335
  virtual std::int32_t getWaypointIndex() { return -1; }                      // 336
  virtual std::int32_t getNextWaypointIndex() { return -1; }                  // 337
  virtual String getNextWaypointList() { return String(); }                   // 338
  virtual String getWaypointAction() { return String(); }                     // 339
  virtual bool isRepeatAction() { return false; }                             // 340
  virtual bool usesDirection() { return false; }                              // 341
  virtual void setWaypointIndex(std::int32_t) {}                              // 342
  virtual Vec3 getGuardPoint() { return Vec3{}; }                             // 343
  virtual void setGuardPoint(const Vec3&) {}                                  // 344
  virtual Vec3 getAttackDirection() { return Vec3{}; }                        // 345
  virtual void setGuiSlot(std::int32_t) {}                                    // 346
  virtual std::int32_t getGuiSlot() { return 0; }                             // 347
  virtual EntityHandleList getItems() { return EntityHandleList(); }          // 348 a new empty list
  virtual EntityHandle getInventoryHandle() { return EntityHandle(); }        // 349
  virtual void setInventoryHandle(EntityHandle inventory);                    // 350
  virtual EntityHandle getBarterInventoryHandle() { return EntityHandle(); }  // 351
  virtual void setBarterInventoryHandle(EntityHandle inventory);              // 352
  virtual void clearEffects(bool) {}                                          // 353

  // ---- 354-398: weapons, ammunition and traps.
  virtual std::int32_t getMinDamage(EntityHandle) { return 0; }                   // 354 user
  virtual std::int32_t getMaxDamage(EntityHandle) { return 0; }                   // 355 user
  virtual void setWeaponMode(std::int32_t) {}                                     // 356
  virtual std::int32_t getWeaponModeCount() { return 0; }                         // 357
  virtual const WeaponMode& getWeaponMode();                                      // 358 shared empty
  virtual void cycleWeaponMode(bool) {}                                           // 359 backwards
  virtual bool setTargeted(bool) { return false; }                                // 360
  virtual bool canCallShot() { return false; }                                    // 361
  virtual bool isAimedShot(EntityHandle) { return false; }                        // 362 holder
  virtual bool hasAmmoFor() { return false; }                                     // 363
  virtual bool isModeReady() { return false; }                                    // 364
  virtual bool isNormalDamage() { return false; }                                 // 365
  virtual std::int32_t getDamageRating() { return 0; }                            // 366
  virtual std::int32_t activate(EntityHandle) { return 0; }                       // 367 user; AP cost
  virtual ActionResult loadAmmo(EntityHandle, EntityHandle) { return {}; }        // 368 user, stack
  virtual EntityHandle unloadAmmo(EntityHandle, bool) { return EntityHandle(); }  // 369 user, backToUser
  virtual String getAmmoType() { return String(); }                               // 370
  virtual String getWeaponPerk() { return String(); }                             // 371
  virtual float getDamageRadius() { return 0.0f; }                                // 372
  virtual String getImpactFx() { return String(); }                               // 373
  virtual String getImpactSound() { return String(); }                            // 374
  virtual String getProjectileSprite() { return String(); }                       // 375
  virtual String getDamageBaseType() { return String(); }                         // 376
  virtual String getDamageSpecialType() { return String(); }                      // 377
  virtual String getAmmoVariant() { return String(); }                            // 378
  virtual std::int32_t getAmmoCount() { return 0; }                               // 379
  virtual std::int32_t getMagazineSize() { return 0; }                            // 380
  virtual bool destroysUser() { return false; }                                   // 381
  // 382 items
  virtual EntityHandle getAmmoHandle(const EntityHandleList&) { return EntityHandle(); }
  // Whether the weapon would load rounds of the stack; nothing is loaded.
  virtual bool canLoadAmmo(EntityHandle) { return false; }
  virtual float getRange() { return 0.0f; }                                       // 383
  virtual float getModeRange(EntityHandle) { return 0.0f; }                       // 384 user
  virtual std::int32_t getAverageDamage() { return 0; }                           // 385
  virtual bool isConeMode() { return false; }                                     // 386
  virtual bool selectConeMode() { return true; }                                  // 387
  virtual bool selectModeForRange(float, EntityHandle) { return true; }           // 388 budget, user
  virtual bool isArmed() { return false; }                                        // 389
  virtual std::int32_t getFrequency() { return 0; }                               // 390
  virtual void setTimer(EntityHandle, float) {}                                   // 391 owner, seconds
  virtual void setCounter(EntityHandle, std::int32_t) {}                          // 392 owner, count
  virtual void detonate() {}                                                      // 393
  virtual bool isTrapped();                                                       // 394
  virtual bool disarmTrap(EntityHandle) { return false; }                         // 395 user
  virtual bool setTrap(EntityHandle handle) { trap = handle; return true; }       // 396
  virtual void setTrapOwner(EntityHandle, EntityHandle) {}                        // 397 owner, holder
  virtual void onTrapTriggered() {}                                               // 398

  // ---- 399-421: alarms, doors, effects, physics and overlays.
  virtual bool canHear(EntityHandle) { return false; }                       // 399
  virtual bool isOpen() { return false; }                                    // 400
  virtual bool isClosed() { return false; }                                  // 401
  bool isLocked() override { return false; }                                 // 402
  virtual bool canOpen(EntityHandle) { return false; }                       // 403 user
  virtual bool isBlockedBy(EntityHandle) { return false; }                   // 404 allowed
  virtual void spawnImpact(const CombatMessage&, bool) {}                    // 405 message, blocked
  // 406 transform, sprite, goal, stop
  virtual void launchProjectile(const Matrix34&, const String&, const Vec3&, bool) {}
  virtual void spawnHitEffect(const CombatMessage&) {}                       // 407
  // 408 transform, sprite, sequence, repeats
  virtual void startEffect(const Matrix34&, const String&, const String&, std::int32_t) {}
  virtual void spawnPhysicsDebris(const Vec3&) {}                            // 409
  virtual void onEffectDone() {}                                             // 410
  virtual void bloodSquirt(const CombatMessage&) {}                          // 411
  virtual void bloodPool(const CombatMessage&) {}                            // 412
  virtual void spawnBloodPool(EntityHandle) {}                               // 413 body
  virtual void startMove(const Vec3&, float) {}                              // 414 direction, speed
  // 415 collide, gravity, stick, -, 3, 4
  virtual void setPhysicsFlags(bool, bool, bool, bool, bool, bool) {}
  // 416
  virtual void setPhysicsState(const Vec3&, const Vec3&, float, const Vec3&, float, float) {}
  virtual float getPhysicsValue(EntityHandle, const Vec3&) { return 0.0f; }  // 417 other, velocity
  virtual float updatePhysics(EntityHandle, const Vec3&) { return 0.0f; }    // 418 strength, push
  virtual void onPhysicsRest() {}                                            // 419
  virtual bool isOverlayActive() { return false; }                           // 420
  // 421 sprite, sequence, orientation
  virtual void startOverlay(const String& sprite, const String& sequence, const Matrix3& orientation);

  // ---- 422-434: vehicles, activation and addictions.
  virtual bool isVehicle() { return false; }                   // 422
  virtual bool hasDriver(EntityHandle) { return false; }       // 423
  virtual bool canEnter(EntityHandle) { return false; }        // 424
  virtual bool canExit(EntityHandle) { return false; }         // 425
  virtual EntityHandle getDriver() { return EntityHandle(); }  // 426
  virtual void setDriver(EntityHandle) {}                      // 427
  virtual bool isDummy() { return false; }                     // 428
  virtual bool isActive() { return true; }                     // 429 true while active
  virtual void reactivate() {}                                 // 430
  virtual void deactivate() {}                                 // 431
  virtual void addAddiction(const Addiction&) {}               // 432
  virtual void removeAddiction(const Addiction&) {}            // 433
  virtual bool isOnMap();                                      // 434

  // ---- 435-460: common tail.
  virtual void getOwnedEntities(EntityHandleList& owned);                        // 435
  virtual std::int32_t quantity(const QuantityType&, const Zone&) { return 0; }  // 436
  virtual void kill(const String&) {}                                            // 437 death type
  virtual void setActivated(bool) {}                                             // 438
  virtual bool isActivated() { return false; }                                   // 439
  virtual bool scriptEventsEnabled() { return false; }                           // 440
  virtual void setLocked(bool) {}                                                // 441
  virtual void sayRandomSpeech() {}                                              // 442
  virtual String getRandomSpeech() { return String(); }                          // 443
  virtual String getClickSpeech() { return String(); }                           // 444
  virtual void setRandomSpeech(const String&) {}                                 // 445
  virtual void setClickSpeech(const String&) {}                                  // 446
  virtual void doAction(const Command&) {}                                       // 447
  virtual bool canTakeTurn() { return false; }                                   // 448
  virtual void setHavingTurn(bool) {}                                            // 449
  virtual bool isHavingTurn() { return false; }                                  // 450
  virtual void setOverwatch(bool) {}                                             // 451
  virtual bool isOnOverwatch() { return false; }                                 // 452
  virtual void clearActionPoints() {}                                            // 453
  virtual void refillActionPoints() {}                                           // 454
  virtual bool isWaiting() { return false; }                                     // 455
  virtual bool writeFields(BOStream& output);                                    // 456
  virtual bool addToChecksum(BOStream& output);                                  // 457
  virtual void onError(const String& message);                                   // 458
  virtual ClassType& getClassType() { return classType; }                        // 459
  ~Entity() override;                                                            // 460

  // ---- Operations the other subsystems call on every entity beyond the
  // numbered table, with "not this kind" defaults.
  virtual String getTagName() { return tagName; }
  // The light part of a light entity (the World's light list walks it
  // every frame, where a cast would cost more than the rest), else null.
  virtual LightSource* asLightSource() { return nullptr; }
  virtual EntityHandle getOwner() { return EntityHandle(); }
  virtual void setNature(const String&) {}
  virtual bool canAct() { return false; }
  virtual void onTurnEnd() {}
  virtual void clearQueuedCommands(bool) {}      // withSkill
  virtual void clearTurnArmourBonus() {}
  virtual void keepUnspentActionPoints() {}
  virtual void regenerateActionPoints(float) {}  // step
  virtual void naturalHealingTick() {}
  virtual void restartPostureAnimation() {}
  // The running flag; the sentry AI reads it.
  virtual bool getRunMode() { return false; }
  virtual ActionResult reloadActiveWeapon() { return {}; }
  virtual ActionResult takeAll(EntityHandle) { return {}; }  // container
  // Whether a pick-up of the item from where this character stands takes
  // it: within reach and in sight. A pick-up of one that is not does
  // nothing and reports nothing.
  virtual bool canPickUpFromHere(EntityHandle) { return false; }  // item
  // Whether this character has spotted a trap, still set, on the item:
  // touched again, that trap goes off where the character stands.
  virtual bool hasSpottedTrapOn(EntityHandle) { return false; }  // item
  virtual float useBestHealingItem() { return 0.0f; }
  virtual float useBestBooster() { return 0.0f; }
  virtual void resetCombatMessages() {}
  virtual std::int32_t getKillsByRace(std::vector<std::int32_t>&) { return 0; }
  virtual void addTimedEffect(EntityHandle) {}
  virtual void removeTimedEffect(EntityHandle) {}
  virtual bool useAmmo() { return false; }
  virtual std::int32_t expendExplosive() { return 0; }
  virtual bool selectStrongestMode() { return false; }
  virtual bool spotTrap(EntityHandle) { return false; }      // user
  virtual void disarm() {}
  virtual void setAttachOffset(const Matrix34&) {}
  // ---- Combat effects: where a hit shows on its target. A knocked-down
  // target shows it near the ground.
  virtual bool isKnockedDown() { return false; }
  // Destroys what the three hand slots hold and clears them; an Actor read
  // from an entity file starts with empty hands.
  virtual void releaseHandSlots() {}
  // ---- Explosives: whether the item goes off as a charge (a grenade,
  // explosive rounds). Callers ask this, never !isNormalDamage(), which is
  // false for every item that is no weapon, ammunition or trap.
  virtual bool isExplosive() { return false; }

  // clang-format on

  // ---- The base behaviour every class shares (not in the table).

  // The base fields, in the order every entity record stores them; each
  // class that adds fields calls it first.
  void stream(EntityStream& stream) override;

  // Advances the running sequence's step script: plays a held sound, shows
  // the next frame or acts on the commands before it (see
  // entity_sequence.cpp).
  void stepSequence();
  // Starts the first of the sequences base+part+variant+suffix,
  // base+part+variant, base+part+suffix, base+part that exists; reports
  // and answers false when none does.
  bool startSequenceVariant(const String& base, const String& part, const String& variant,
                            const String& suffix);
  // Shows the sequence as running it through to its end leaves it, at once
  // and unheard: for a thing that comes onto the map already past it (a
  // door or a crate broken before a saved game, or placed broken by its
  // mission), which would otherwise be seen, and heard, breaking again. A
  // sequence that never ends (a loop in a modder's sprite) stops where one
  // pass over its script leaves it. False when the sprite has no such
  // sequence.
  bool showSequenceAsLeft(const String& name);

  // Relations to another entity: below 0 hostile, 0 neutral, above 0
  // friendly, from the two owners' alignment in the World.
  std::int32_t getRelationTo(EntityHandle other);
  bool isEnemyTo(EntityHandle other) { return getRelationTo(other) < 0; }
  bool isFriendTo(EntityHandle other) { return getRelationTo(other) > 0; }
  bool isNeutralTo(EntityHandle other) { return getRelationTo(other) == 0; }
  // 1 seen, 2 sensed by perception only, 0 neither.
  std::int32_t checkVisibility(EntityHandle target, bool usePerception, bool ignoreHiding);
  bool canSee(EntityHandle target) { return checkVisibility(target, false, false) == 1; }

  // Reports a problem of this entity: the class name and the Display Name
  // before the formatted text (at most 2047 characters), handed to onError.
  void reportError(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Shows a text at the entity through the World's listener.
  void notifyListener(const String& text, std::uint32_t colour);
  // Hands an entity message line to the World's listener, which shows it
  // when the player's message detail is at least the level.
  void postMessage(const String& text, std::int32_t level, std::uint8_t popUp, std::uint32_t colour);

  // Marks the entity and, once each, everything it owns: the World's leak
  // check.
  void markReachable();
  // Whether the handle names a live entity that this one owns.
  bool ownsEntity(EntityHandle other);
  // split, for a stack its caller has taken out of wherever it was held:
  // when the entity table has no entry left for the copy of the whole
  // stack, the stack itself, which would otherwise be left nowhere.
  EntityHandle splitWhole(std::int32_t count);

  // The entity's fields in the untagged checksum form.
  bool writeChecksumFields(BOStream& output);

  // The think clocks: when think runs next (seconds of the World's tick
  // time) and when gameThink runs next (the World's millisecond game time);
  // 0 for none. Setting either also updates the entity's entry in the
  // World's table, which the think pass reads instead of the entity.
  float nextEngineThink() const { return nextEngineThink_; }
  std::int64_t nextGameThink() const { return nextGameThink_; }
  void setNextEngineThink(float seconds);
  void setNextGameThink(std::int64_t milliseconds);
  // A time of the game clock read from a file, no later than the furthest a
  // running game reaches: one further ahead (a damaged file) would hold
  // back what waits on it as long. 0, which means none or not yet set,
  // stays whatever the clock reads; a time brought onto it comes a moment
  // sooner.
  static std::int64_t gameTimeWithinReach(std::int64_t time, std::int64_t reach);
  // The game think read from a file brought within the furthest time the
  // class sets it to from the World's clock.
  void keepGameThinkWithin(std::int64_t reach);

  // Turn the facing one sprite direction back or forward.
  void stepRotationBack();
  void stepRotationForward();
  // The surface of the floor tile under the entity; -1 when there is none.
  std::int32_t getGroundType();

  // ---- Fields, in the design's order after the BaseEntity part.
  EntityHandle handle;  // its own
  // "Entity" for the base; each class sets its own. Prefixes error reports.
  String className;
  String displayName;
  String spareText;
  String itemType;
  std::uint8_t drawFlags = 0;  // bit 0: fading in
  std::int32_t lightCacheTick = -1;
  float lightCacheValue = 1.0f;
  std::int32_t playerIndex = 0;

 private:
  // Through the setters only: the World's entry of the entity mirrors them.
  float nextEngineThink_ = 0.0f;    // World game time in seconds; 0 = none
  std::int64_t nextGameThink_ = 0;  // World millisecond clock; 0 = none

 public:
  std::int32_t pendingSound = -1;
  EntityHandle attached;
  std::uint8_t broken = 0;
  EntityHandle trap;     // owned
  EntityHandle overlay;  // owned
  EntityHandle vehicle;
  std::uint8_t reachable = 0;
  std::uint8_t overridden = 0;
  String entPath;
  String tagName;
  // The sequence the entity ran when it was stored, as its last read found
  // it (before setting its sprite again started "default"); empty for an
  // entity never read, or whose sprite did not load (run time only).
  String sequenceAtRead;

  // The World's bookkeeping: the entity's entry in its entity table (0:
  // none, or the null entity) and whether it is queued for deletion; the
  // null flag is set on the World's null entity only, the entity every
  // stale handle resolves to.
  std::uint16_t entryIndex = 0;
  std::uint8_t pendingRemoval = 0;
  // Set by postLoadOnce.
  std::uint8_t postLoaded = 0;
  std::uint8_t nullFlag = 0;
  // Set once destroy has begun: a second destroy (through a cycle of owned
  // links from damaged data) does nothing.
  std::uint8_t destroying = 0;
  // Set by a class whose updateThinks does work of its own on every tick
  // (beyond the two thinks), before the entity enters the World's table:
  // the World then calls updateThinks on every tick, not only when a think
  // is due.
  std::uint8_t updateEveryTick = 0;
  // How many steps of the sequence run inside one another: a sequence
  // that ends before it shows a frame and is started again from its end
  // (or whose overlay starts itself) must not recurse without end.
  std::uint8_t sequenceStepDepth = 0;
  // Set while showSequenceAsLeft runs a sequence through: its sounds are
  // not played.
  std::uint8_t sequenceUnheard = 0;

 protected:
  // What was reported about the sequences of the entity's sprite, each
  // sequence once: an idle actor asks again for its missing posture
  // sequence at every think, and a brain orders again at every think a walk
  // whose sequence carries no stride. Another sprite starts afresh.
  struct SpriteReports {
    OncePerName missingSequences;
    OncePerName stridelessSequences;
  };
  SpriteReports& spriteReports();

  // What every class type's create does once it has made the object: a
  // slot of the World's entity table when addToWorld is set, the defaults,
  // then onCreated (only with a slot). A full table deletes the object and
  // gives null.
  static Entity* finishCreate(Entity* entity, bool addToWorld);
  // Streams the engine think time under a class's own key (an AI brain
  // stores it as "nextEngineThink"), keeping the World's entry in step.
  void streamNextEngineThink(EntityStream& stream, const char* name, float defaultValue, std::int32_t flags);
  // Where the stored sequence stood, as the last read found it before
  // setSprite started "default" again (its name is in sequenceAtRead): a
  // class whose sequence goes on after a saved game resumes from here.
  struct SequenceStep {
    std::uint16_t frame = 0;
    std::uint16_t animationFrame = 0;
    std::uint16_t delay = 0;
    float think = 0.0f;
  };
  SequenceStep stepAtRead;

 private:
  // The sprite's animation and facing taken from the streamed sequence
  // state, then setSprite; modes 0 and 2 run it after the links.
  void rebuildSpriteAfterStream();
  // The entity's box and filing after its position was read.
  void placeAfterRead(bool bound);
  // The ground marker under a living entity, drawn before it.
  void drawGroundMarker(Render* render, SpriteDrawRecord& record);
  // Copies the think times into the entity's entry of the current World,
  // when that entry holds this entity.
  void mirrorThinkTimes();

  // The tints a fading or hidden entity draws with, filled by getDrawInfo.
  LayerTint fadeTints_[RemapCount];
  // See spriteReports.
  std::uint16_t spriteReportsSprite_ = 0;
  SpriteReports spriteReports_;
};

// ---- Stream entry points: each runs a record through one walk of an
// EntityStream of its own.

// Mode 0: the selected field numbered targetIndex gives its value to target
// and takes source's (either may be null).
void copyEntityField(EntityStreamStruct& record, std::int32_t targetIndex, FieldDescriptor* target,
                     const FieldDescriptor* source, bool instanceSelector);
// Mode 1: the descriptors of the selected fields and markers, numbered from
// 0, over what out held.
void describeEntityFields(EntityStreamStruct& record, std::vector<FieldDescriptor>& out,
                          bool instanceSelector);
// Mode 2: a tagged block; true unless the input failed.
bool readEntityFields(EntityStreamStruct& record, BIStream& input, bool inlineEntities);
// Mode 3: a tagged block; true unless the output failed.
bool writeEntityFields(EntityStreamStruct& record, BOStream& output, bool inlineEntities);
// Modes 5 to 7: walks that no field answers yet. Mode 5 answers whether the
// output is still sound, mode 6 true, mode 7 leaves out as it was.
bool streamEntityMode5(EntityStreamStruct& record, BOStream& output, std::int32_t value, bool flag);
bool streamEntityMode6(EntityStreamStruct& record, std::int32_t first, std::int32_t second,
                       FieldDescriptor* target);
void describeEntityFieldsMode7(EntityStreamStruct& record, std::vector<FieldDescriptor>& out,
                               bool instanceSelector);
