/*
 * Gives two marker entities their defaults, their file fields and their sound handling, on the
 * sound port channel numbered by entryIndex. Ambient works by state: postLoad and setActivated
 * record its loop through registerLoop, and setActivated or destroy gives the channel back.
 * AmbientFX works by time: postLoad sets the first think, and think plays the sound if its name is
 * accepted, then sets the next think. Both postLoad methods act on what stream left behind, so
 * they have to run after it.
 */
#include "game/entity/unusable/ambient.h"

#include <algorithm>

#include "engine/map/map_entity.h"
#include "engine/report/error_record.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/entity/estream.h"
#include "game/entity/unusable/periphery.h"
#include "game/world/world.h"

Ambient::ClassTypeAmbient Ambient::classType;
AmbientFX::ClassTypeAmbientFX AmbientFX::classType;

namespace {

// Statics of one source file are initialised from top to bottom: the classType objects above must
// stay above these registrations, which use them.
const ClassRegistration ambientRegistration(Ambient::classType);
const ClassRegistration ambientFxRegistration(AmbientFX::classType);

constexpr const char* ambientSource = "game/entity/unusable/ambient";

// The transient flag (searches pass it) and the editor-marker flag.
constexpr std::uint16_t ambientMarkerFlags = MapObjectCore::flag0001 | MapObjectCore::invisibleFlag;

// The shortest wait think may set, in seconds; the constant serves while there is no World.
float ambientTick() { return theWorld != nullptr ? theWorld->tickLength : 0.07f; }

}  // namespace

// A plain const would be local to this file; extern "C" gives it a name the linker can resolve, so
// that a reference from elsewhere pulls in this object file, registrations included.
extern "C" const int kezAmbientClassLinked = 1;

// ---- Ambient.

Entity* Ambient::ClassTypeAmbient::create(bool addToWorld) const {
  return finishCreate(new Ambient, addToWorld);
}

std::uint32_t Ambient::ClassTypeAmbient::getFlags() const { return entityClassFlags("Ambient"); }

Ambient::Ambient() { className = "Ambient"; }

void Ambient::initDefaults() {
  Entity::initDefaults();
  internalName = "Unnamed Ambient";
  soundFile = String();
  minRadius = 0.0f;
  maxRadius = 0.0f;
  activated = true;
  markAsMarker();
}

void Ambient::markAsMarker() { flags |= ambientMarkerFlags; }

void Ambient::stream(EntityStream& s) {
  Entity::stream(s);
  s.group("Ambient");
  s.stringField("Sound File", soundFile, "", StreamType::soundFile, FieldFlags::classTemplate);
  s.realField("Min Radius", minRadius, 0.0f, FieldFlags::classTemplate);
  s.realField("Max Radius", maxRadius, 0.0f, FieldFlags::classTemplate);
  s.boolField("Activated", activated, true, FieldFlags::instance | FieldFlags::classTemplate);
  if (s.mode == StreamMode::read) warnOfSilentReach();
  // Comes last and in every stream mode, so both marker flags hold whatever the base class did to
  // flags.
  markAsMarker();
}

// The test is negated so that a NaN radius is warned of too, which a plain "at or below 0" would
// miss. The value itself is left as read.
void Ambient::warnOfSilentReach() {
  // The sound manager starts a loop only for a listener nearer than its
  // Max Radius: at 0 or below (a file without the key reads 0) the loop is
  // never heard anywhere, with no word of why.
  if (!(maxRadius > 0.0f))
    reportWarning(ambientSource, __LINE__, "Ambient %s: Max Radius %g: its loop \"%s\" is heard nowhere",
                  displayName.text(), static_cast<double>(maxRadius), soundFile.text());
}

void Ambient::postLoad() {
  Entity::postLoad();
  // Calls registerLoop directly: activated is already true here, so setActivated(true) would do
  // nothing.
  if (activated) registerLoop();
}

void Ambient::registerLoop() {
  // A refused name leaves the channel untouched.
  if (!periphery::acceptDataName(*this, "Sound File", soundFile)) return;
  periphery::SoundPort& port = periphery::sounds();
  port.play3D(entryIndex, soundFile, position, minRadius, maxRadius, true, soundType);
  // Only the record stays: the sound manager plays the loop itself while
  // the listener is in range.
  port.stop(entryIndex);
}

void Ambient::destroy() {
  // Tested before the release, so that a repeated call, or one made during destruction, leaves the
  // channel alone.
  if (offMap != 0 || destroying != 0) return;
  periphery::sounds().release(entryIndex);
  Entity::destroy();
}

void Ambient::setActivated(bool on) {
  if (on && !activated) {
    registerLoop();
    // Set even when registerLoop refused the name: a further setActivated(true) then does nothing
    // until the loop is switched off again.
    activated = true;
  } else if (!on && activated) {
    periphery::SoundPort& port = periphery::sounds();
    port.stop(entryIndex);
    port.release(entryIndex);
    activated = false;
  }
}

// ---- AmbientFX.

Entity* AmbientFX::ClassTypeAmbientFX::create(bool addToWorld) const {
  return finishCreate(new AmbientFX, addToWorld);
}

std::uint32_t AmbientFX::ClassTypeAmbientFX::getFlags() const { return entityClassFlags("AmbientFX"); }

AmbientFX::AmbientFX() { className = "AmbientFX"; }

void AmbientFX::initDefaults() {
  Entity::initDefaults();
  soundToPlay = String();
  minimumTime = 60;
  maximumTime = 60;
  markAsMarker();
}

void AmbientFX::markAsMarker() { flags |= ambientMarkerFlags; }

void AmbientFX::stream(EntityStream& s) {
  s.classMarker("AmbientFX");
  s.group("AmbientFX");
  constexpr std::int32_t both = FieldFlags::instance | FieldFlags::classTemplate;
  s.stringField("Sound To Play", soundToPlay, "", StreamType::soundFile, both);
  s.intField("Minimum Time", minimumTime, 60, both);
  s.intField("Maximum Time", maximumTime, 60, both);
  if (s.mode == StreamMode::read && (minimumTime < 0 || maximumTime < 0)) {
    // A negative wait would replay the sound on every tick.
    reportWarning(ambientSource, __LINE__, "AmbientFX %s: negative times %d..%d taken as 0",
                  displayName.text(), minimumTime, maximumTime);
    // Each bound is raised on its own: -5..20 becomes 0..20, and -5..-1 becomes 0..0, which think
    // stretches to one tick.
    minimumTime = std::max(minimumTime, 0);
    maximumTime = std::max(maximumTime, 0);
  }
  Entity::stream(s);
  markAsMarker();
}

void AmbientFX::postLoad() {
  Entity::postLoad();
  setNextEngineThink(periphery::worldTime() + 1.0f);
}

void AmbientFX::think() {
  if (soundName_.accept(*this, "Sound To Play", soundToPlay))
    periphery::sounds().play3D(entryIndex, soundToPlay, position, reach, reach, false, soundType);
  const float wait =
      periphery::worldGenerator().range(static_cast<float>(minimumTime), static_cast<float>(maximumTime));
  // Set whether or not the sound was played, since this is what keeps the thinks coming. With both
  // times 0 the wait drawn is 0, and the next think comes one tick later instead of at the current
  // time.
  setNextEngineThink(periphery::worldTime() + std::max(wait, ambientTick()));
}
