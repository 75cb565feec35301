// The squad's memory: the game events it remembers and spreads to its
// members by "Communicate", the threats it keeps, the questions the
// members' brains ask of them, the alarm and the rationed taunts.

#include <algorithm>

#include "common/language.h"
#include "engine/math/nearer.h"
#include "engine/math/saturating.h"
#include "engine/report/error_record.h"
#include "game/core/game_data.h"
#include "game/entity/ai/controller.h"
#include "game/world/world.h"

namespace {

const char* const eventsReportSource = "game/entity/ai/controller";

// The default text colour of a line shown over an entity.
constexpr std::uint32_t tauntColour = 0xFFFFFFFFu;

struct TauntKind {
  const char* suffix;
  float chance;
};
// Body-part kinds always speak; the others are rationed.
constexpr TauntKind tauntKinds[11] = {{"_Advance", 0.4f}, {"_Attack", 0.2f}, {"_Missed", 0.3f},
                                      {"_Flee", 0.8f},    {"_Damage", 0.5f}, {"_Torso", 1.0f},
                                      {"_Head", 1.0f},    {"_Eyes", 1.0f},   {"_Arm", 1.0f},
                                      {"_Groin", 1.0f},   {"_Leg", 1.0f}};

float squaredDistance(const Vec3& a, const Vec3& b) {
  const Vec3 d = a - b;
  return dot(d, d);
}

}  // namespace

ThreatRecord::ThreatRecord(EntityHandle entity, std::int32_t weight)
    : entity(entity), weight(static_cast<float>(weight)) {
  // Resolved through a copy: a block read while the entity table loads
  // names entities that may come later, and must keep their handles.
  EntityHandle probe = entity;
  lastPosition = probe.get()->position;
}

void ThreatRecord::update(std::int32_t v, bool lower) {
  const float value = static_cast<float>(v);
  if (lower) {
    weight = std::min(weight, value);
  } else if (value > weight) {
    weight = value;
  } else if (weight < 9.0f && 1.5f * std::max(weight, value) > weight) {
    weight += 0.1f;
  }
  weight = std::min(weight, 10.0f);
  lastPosition = entity.get()->position;
}

// ---- Events ----

void Controller::notifyEvent(const GameEvent& event) {
  if (event.name == "seeTrap") return;
  GameEvent e = event;
  if (e.name == "seeCorpse") {
    const bool looter = e.source.get()->attached.get()->getNature() == "Looter";
    if (!looter && remembersSubject(e.subject)) return;
  }
  if (e.subject.get()->isAlive() && e.source.get()->isEnemyTo(e.subject))
    addThreat(e.subject, wholeWeight(e.value), false);
  const std::int32_t saved = communication;
  // The flee order reaches every member.
  if (e.name == "ovverideFlee") communication = 10;
  rememberEvent(e, e.source, e.subject);
  communication = saved;
}

void Controller::rememberEvent(const GameEvent& event, EntityHandle source, EntityHandle subject) {
  events.push_back(event);
  const std::int64_t now = theWorld != nullptr ? theWorld->gameTime : 0;
  // A clock near its lowest time (a campaign's, a damaged saved game's)
  // has nothing older than the lifetime: the limit stops at the range's end.
  const std::int64_t oldest = saturatedSubtract(now, eventLifetime);
  std::size_t drop = 0;
  while (drop < events.size() && (events.size() - drop > maxEvents || events[drop].time < oldest)) ++drop;
  events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(drop));

  const std::vector<EntityHandle> members = squad();
  if (communication == 0) {
    passEvent(source);
  } else if (communication == 10) {
    for (const EntityHandle& member : members) passEvent(member);
  } else {
    // Squared in floats: a mission file's "Communicate" is not held to
    // 0..10, and its square may not fit an int.
    const float c = static_cast<float>(communication);
    const float range = c * c + 2.0f;
    const float squaredRange = range * range;
    const Vec3 from = source.get()->position;
    const Vec3 about = subject.get()->position;
    for (EntityHandle member : members) {
      const Vec3 at = member.get()->position;
      if (squaredDistance(at, from) < squaredRange || squaredDistance(at, about) < squaredRange)
        passEvent(member);
    }
  }
}

bool Controller::passEvent(EntityHandle member) {
  static const GameEvent emptyEvent;
  const GameEvent& newest = events.empty() ? emptyEvent : events.back();
  Entity* entity = member.get();
  if (entity->isSleeping() && !(member == newest.source)) return true;
  Entity* brain = entity->attached.get();
  // Only a brain takes the event. A Controller named as a member's brain
  // (a damaged saved game) would remember and spread it again, and its
  // squad back to this one, without end.
  if (brain->isController()) return true;
  brain->notifyEvent(newest);
  return true;
}

bool Controller::remembersSubject(EntityHandle subject) {
  if (subject.index == 0 || !subject.isValid()) return false;
  return std::any_of(events.begin(), events.end(), [&](const GameEvent& e) { return e.subject == subject; });
}

void Controller::requestGameEvent(const String& name, std::vector<GameEvent>& out) {
  const std::int32_t index = gameData.getEventIndex(name);
  if (index < 0) reportWarning(eventsReportSource, __LINE__, "Unknown event requested: %s", name.text());
  out.clear();
  for (const GameEvent& e : events)
    if (e.index == (index < 0 ? -1 : index)) out.push_back(e);
}

// ---- Threats ----

void Controller::addThreat(EntityHandle entity, std::int32_t weight, bool lower) {
  auto found = std::find_if(threats.begin(), threats.end(),
                            [&](const std::unique_ptr<ThreatRecord>& r) { return r->entity == entity; });
  if (found == threats.end()) {
    threats.insert(threats.begin(), std::make_unique<ThreatRecord>(entity, weight));
  } else {
    (*found)->update(weight, lower);
    std::rotate(threats.begin(), found, found + 1);
  }
  // Records at the full weight of 10 are kept: they go to the front and
  // the next oldest is looked at.
  for (int pass = 0; pass < 10 && threats.size() > maxThreats; ++pass) {
    if (threats.back()->weight == 10.0f) {
      std::rotate(threats.begin(), threats.end() - 1, threats.end());
    } else {
      threats.pop_back();
    }
  }
  // Ten passes turn eleven records at the full weight (a saved block may
  // hold ten) once round and leave them all: what is still over the limit
  // goes from the back, or the list would grow with every new threat and
  // the next saved block would be refused for its count.
  while (threats.size() > maxThreats) threats.pop_back();
}

EntityHandle Controller::pickTarget(EntityHandle member, bool wantAlive) {
  EntityHandle best;
  float bestScore = 0.0f;
  bool any = false;
  Entity* self = member.get();
  for (const std::unique_ptr<ThreatRecord>& record : threats) {
    Entity* entity = record->entity.get();
    if (entity->isAlive() != wantAlive || entity->isHidden()) continue;
    if (entity->isFriendTo(member) || self->isFriendTo(record->entity)) continue;
    const float gap = entityGap(member, record->entity);
    float score = gap * gap;
    if (!self->canSee(record->entity)) score += 1000.0f;
    // On equal scores the later record wins. A score that is not a number
    // (a position from a damaged file) ranks after every other.
    if (!any || !nearerThan(bestScore, score)) {
      best = record->entity;
      bestScore = score;
      any = true;
    }
  }
  return best;
}

EntityHandle Controller::pickCorpse(EntityHandle member, const String& itemName) {
  const std::int32_t index = gameData.getEventIndex("seeCorpse");
  if (index < 0) reportWarning(eventsReportSource, __LINE__, "Unknown event requested: %s", "seeCorpse");
  const std::int32_t wanted = index < 0 ? -1 : index;
  const Vec3 at = member.get()->position;
  EntityHandle best;
  float bestDistance = 0.0f;
  bool any = false;
  // Walked in place: the memory is small but asked often.
  for (GameEvent& e : events) {
    if (e.index != wanted) continue;
    // A body that has left the World is no corpse: it would rank where the
    // null entity stands and might hide every real one.
    if (!e.subject.isValid()) continue;
    Entity* body = e.subject.get();
    // Only an item in the body's pack counts, not one in its hands.
    if (!itemName.isEmpty() && !body->findItemTagged(itemName)) continue;
    const float distance = squaredDistance(at, body->position);
    if (!any || nearerThan(distance, bestDistance)) {
      best = e.subject;
      bestDistance = distance;
      any = true;
    }
  }
  return best;
}

float Controller::getMemberPriority(EntityHandle entity) {
  for (const std::unique_ptr<ThreatRecord>& record : threats)
    if (record->entity == entity) return record->weight * 0.1f;
  return 0.1f;
}

bool Controller::hasAlertedMember() {
  for (auto it = events.rbegin(); it != events.rend(); ++it) {
    if (!(it->name == "tookDamage" || it->name == "seeTarget" || it->name == "hearCombat")) continue;
    if (!it->subject.get()->isAlive()) continue;
    // In 64 bits and without subtracting the event's time: the settings
    // come from mission files and scripts unchecked, and a damaged saved
    // block may hold any time.
    const std::int64_t window =
        (static_cast<std::int64_t>(aggression) - static_cast<std::int64_t>(moveTypePriority) + 10) * 1500;
    const std::int64_t now = theWorld != nullptr ? theWorld->gameTime : 0;
    // An event after the clock (a damaged saved block, or a mission file
    // written after the editor's clock ran on) has not happened yet: it
    // lies outside the window, or the squad would stay alert until the
    // clock came that far, and its members' Attack with it.
    return it->time <= now && it->time >= now - window;
  }
  return true;
}

std::int64_t Controller::getThreatMask(EntityHandle member) {
  std::vector<GameEvent> hurt;
  requestGameEvent("tookDamage", hurt);
  std::int64_t latest = 0;
  for (const GameEvent& e : hurt)
    if (e.source == member && e.time > latest) latest = e.time;
  if (latest <= 0) return -1;
  // Held to the 64-bit range: a damaged saved block may hold any time, and
  // a clock before the calendar's first day runs below 0.
  return saturatedSubtract(theWorld != nullptr ? theWorld->gameTime : 0, latest);
}

// ---- Alarm and taunts ----

void Controller::onAlarm(EntityHandle) {
  for (const EntityHandle& member : squad()) wakeMember(member);
}

bool Controller::wakeMember(EntityHandle member) {
  member.get()->attached.get()->setSleeping(false);
  return true;
}

void Controller::sayTaunt(EntityHandle speaker, std::int32_t kind) {
  World* world = theWorld;
  if (world == nullptr) return;
  Entity* who = speaker.get();
  // Out cold says nothing either, even where its sprite set has no fall
  // to lie in.
  if (!who->isAlive() || who->isFallen() || who->isUnconscious()) return;
  String set = who->attached.get()->getTauntSet();
  if (set == "Racial") set = gameData.getRacialTaunt(gameData.getRaceIndex(who->getRace()));
  if (set == "None") return;
  const bool known = kind >= 0 && kind < 11;
  const String key = known ? set + tauntKinds[kind].suffix : set;
  const float chance = known ? tauntKinds[kind].chance : 0.0f;
  float factor = (world->tickTime - (lastTauntTime + 2.0f)) * 0.5f;
  if (speaker == lastTaunter) factor *= 0.25f;
  if (chance < 1.0f) {
    const float p = std::clamp(factor * chance, 0.0f, 1.0f);
    const std::int32_t r = world->random.draw();
    if (!(static_cast<float>(r) * Random::kUnit < p)) return;
  }
  // The table is the player's own language file, which peers of one game
  // need not share: the pick moves the World's generator one step whether
  // or not this peer has a line under the key (the table's pick draws once
  // from the same seed when it has one), so that every peer stays in step.
  std::uint32_t seed = world->random.seed();
  world->random.draw();
  const String text = language.tauntTable.findRandom(key, seed);
  // The taunt counts for the rationing of the next ones with a line here or
  // not: the chance of the next one decides whether it draws again.
  lastTauntTime = world->tickTime;
  lastTaunter = speaker;
  if (text.isEmpty()) {
    if (missingTaunts_.first(key)) who->reportError("Couldnt find taunt: %s", key.text());
    return;
  }
  who->notifyListener(text, tauntColour);
}
