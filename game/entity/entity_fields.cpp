// The base fields every entity record stores, in their fixed order; the
// placing and the sprite rebuilding that follow a read; the entry points
// that run a record through one mode of the stream.
//
//  #  name                  kind                 default        flags
//  1  "ImageRect"           rectangle (14)       0, 0, 0, 0     0
//  2  "motileflags"         int (3)              0              0
//  3  "bound"               bool (1)             false          0
//  4  "frame"               frame (13)           identity       0
//     group "Name"
//  5  "Display Name"        text                 "Object"       2
//  6  "Internal Name"       text                 "No Name"      0
//  7  "Item Type"           text                 "None"         0
//  8  "Tag Name"            text                 ""             3
//  9  "Broken"              bool                 false          3
// 10  "Player Index"        int                  0              3
//     group "Image"
// 11  "Sprite"              sprite name (8)      ""             2
// 12  "sequenceIndex"       int                  0              0
// 13  "sequenceFrame"       int                  0              0
// 14  "sequenceDelay"       int                  66             0
// 15  "animationFrame"      int                  0              0
// 16  "animationRotation"   int                  0              3
// 17  "Base", "Skin",       colour remap (6)     white, 0, 0    2 for items and
// -20 "Hair", "Team"                                            traps, else 3
// 21  "Next Engine Think"   real (2)             0.0            0
// 22  "NextGameThinkLo/Hi"  two ints             0, 0           0
// 23  "EntPath"             text                 ""             0
// 24  "Attached"            link                 null           -
// 25  "Trap"                equipped-item link   null           1
// 26  "Vehicle"             link                 null           -
//
// Fields 2, 3 and 12 to 16 go through 32-bit temporaries and back into
// their narrower members; "frame" is a copy of the orientation and the
// position. EntPath is left out while an override reads a file over the
// entity (the file cannot replace the entity's own path), unless a clone
// is being made.

#include <cmath>

#include "engine/map/map_manager.h"
#include "engine/math/saturating.h"
#include "engine/math/vec3.h"
#include "engine/report/error_record.h"
#include "engine/sprite/sprite.h"
#include "game/entity/entity.h"
#include "game/entity/entity_registry.h"
#include "game/world/world.h"

namespace {

// A narrow member streamed as a 32-bit int and stored back after the call.
template <typename Narrow>
void narrowIntField(EntityStream& stream, const char* name, Narrow& member, std::int32_t defaultValue,
                    std::int32_t flags) {
  std::int32_t wide = member;
  stream.intField(name, wide, defaultValue, flags);
  member = static_cast<Narrow>(wide);
}

const char* const remapNames[BaseEntity::RemapCount] = {"Base", "Skin", "Hair", "Team"};

constexpr float fieldTwoPi = 6.28318530717958647692f;

}  // namespace

void Entity::stream(EntityStream& s) {
  s.rectField("ImageRect", screenExtents, Rect(), 0);
  narrowIntField(s, "motileflags", flags, 0, 0);
  bool bound = isFiled();
  s.boolField("bound", bound, false, 0);
  Matrix34 frame;
  frame.r = orientation;
  frame.t = position;
  s.frameField("frame", frame, Matrix34(), 0);
  // The orientation is not taken back: the sprite rebuild below sets it
  // from the stored direction.
  // An entity file read over a placed entity (its EntPath) leaves it where
  // it stands: the file's frame is where the file's entity was made.
  if (s.mode == StreamMode::read && !s.skipInstanceFields) {
    // A position that is no place (a damaged file) would leave the entity
    // filed at one cell while every distance to it is none: it is refused
    // as a damaged record is, and the entity stands at the default frame's.
    if (!isFinite(frame.t)) {
      reportWarning("game/entity/entity", __LINE__, "%s: frame position is not a number, refused",
                    className.text());
      frame.t = Matrix34().t;
    }
    position = frame.t;
    placeAfterRead(bound);
  }

  s.group("Name");
  s.textField("Display Name", displayName, "Object", FieldFlags::classTemplate);
  s.textField("Internal Name", internalName, "No Name", 0);
  s.textField("Item Type", itemType, "None", 0);
  s.textField("Tag Name", tagName, "", FieldFlags::instance | FieldFlags::classTemplate);
  bool isBrokenNow = broken != 0;
  s.boolField("Broken", isBrokenNow, false, FieldFlags::instance | FieldFlags::classTemplate);
  broken = isBrokenNow ? 1 : 0;
  s.intField("Player Index", playerIndex, 0, FieldFlags::instance | FieldFlags::classTemplate);

  s.group("Image");
  s.stringField("Sprite", spriteName, "", StreamType::sprite, FieldFlags::classTemplate);
  narrowIntField(s, "sequenceIndex", sequenceIndex, 0, 0);
  narrowIntField(s, "sequenceFrame", sequenceFrame, 0, 0);
  narrowIntField(s, "sequenceDelay", sequenceDelay, 66, 0);
  narrowIntField(s, "animationFrame", animationFrame, 0, 0);
  narrowIntField(s, "animationRotation", animationRotation, 0,
                 FieldFlags::instance | FieldFlags::classTemplate);
  // Items and traps are coloured per class, not per placement.
  const std::int32_t remapFlags = isCollectable() || isTrap()
                                      ? FieldFlags::classTemplate
                                      : FieldFlags::instance | FieldFlags::classTemplate;
  for (int i = 0; i < RemapCount; ++i) s.colorRemapField(remapNames[i], remaps[i], ColorRemap(), remapFlags);
  s.realField("Next Engine Think", nextEngineThink_, 0.0f, 0);
  s.int64Field("NextGameThink", nextGameThink_, 0);
  // A read or an editor's copy may have set them.
  if (s.bringsValuesIn()) mirrorThinkTimes();
  if (!entityOverride || entityCloning) s.textField("EntPath", entPath, "", 0);

  // An attached pair points at each other: when the partner pointed back
  // before the field, it points at this entity again after it, whatever
  // the field made of the link.
  const bool pointedBack = attached.isValid() && attached.get()->attached == handle;
  s.entityField("Attached", attached, false);
  if (pointedBack && attached.isValid()) attached.get()->attached = entryIndex != 0 ? handle : EntityHandle();

  if (s.bringsValuesIn()) rebuildSpriteAfterStream();

  s.equipmentField("Trap", trap, FieldFlags::instance);
  s.entityField("Vehicle", vehicle, false);
}

void Entity::streamNextEngineThink(EntityStream& s, const char* name, float defaultValue,
                                   std::int32_t flags) {
  s.realField(name, nextEngineThink_, defaultValue, flags);
  if (s.bringsValuesIn()) mirrorThinkTimes();
}

void Entity::placeAfterRead(bool bound) {
  if (isFiled()) {
    updateMapPosition();
  } else {
    // Not in the map: only the box follows the position.
    const std::int32_t x = truncateSaturated((position.x + anchor.x) * 4.0f);
    const std::int32_t y = truncateSaturated((position.y + anchor.y) * 4.0f);
    const std::int32_t z = truncateSaturated((position.z + anchor.z) * 4.0f);
    box.x1 = clampToInt32(static_cast<__int128>(box.x1) + x - box.x0);
    box.y1 = clampToInt32(static_cast<__int128>(box.y1) + y - box.y0);
    box.z1 = clampToInt32(static_cast<__int128>(box.z1) + z - box.z0);
    box.x0 = x;
    box.y0 = y;
    box.z0 = z;
    updateScreenRect();
  }
  // A stored "bound" links an entity that is not filed yet into the map.
  if (bound) updateMapPosition();
}

// The stored sequence's animation and the stored direction, turned into
// the orientation; then the sprite is set again, which starts "default".
void Entity::rebuildSpriteAfterStream() {
  String stored;
  if (MapManager* m = map()) {
    const Sprite* loaded = m->spriteAt(m->loadSprite(spriteName));
    if (loaded != nullptr) {
      const AnimationInfo& info = loaded->animationInfo(sequenceIndex);
      stored = info.name;
      animationName = info.name;
      animationIndex = info.animationIndex;
      stepScript = info.steps;
      animationValues = info.stepValues;
      const std::int32_t n = loaded->frameCount(animationIndex);
      std::int32_t direction = animationRotation;
      if (direction >= n) direction -= n;
      if (direction >= n) direction = 0;
      animationRotation = static_cast<std::int8_t>(direction);
      orientation.setAxisAngle(Vec3{0.0f, 1.0f, 0.0f},
                               static_cast<float>(direction) * fieldTwoPi / static_cast<float>(n));
    }
  }
  sequenceAtRead = stored;
  stepAtRead = SequenceStep{sequenceFrame, animationFrame, sequenceDelay, nextEngineThink()};
  setSprite(spriteName);
}

bool Entity::writeFields(BOStream& output) {
  writeEntityFields(*this, output, false);
  return true;
}

// ---- Entry points ----

void copyEntityField(EntityStreamStruct& record, std::int32_t targetIndex, FieldDescriptor* target,
                     const FieldDescriptor* source, bool instanceSelector) {
  EntityStream stream;
  stream.copyField(record, targetIndex, 0, source, target, instanceSelector);
}

void describeEntityFields(EntityStreamStruct& record, std::vector<FieldDescriptor>& out,
                          bool instanceSelector) {
  EntityStream stream;
  stream.describe(record, out, 0, instanceSelector);
  out = std::move(stream.descriptors);
}

bool readEntityFields(EntityStreamStruct& record, BIStream& input, bool inlineEntities) {
  EntityStream stream;
  return stream.readTagged(record, input, inlineEntities, false);
}

bool writeEntityFields(EntityStreamStruct& record, BOStream& output, bool inlineEntities) {
  EntityStream stream;
  return stream.writeTagged(record, output, inlineEntities);
}

bool streamEntityMode5(EntityStreamStruct& record, BOStream& output, std::int32_t value, bool flag) {
  EntityStream stream;
  stream.mode = StreamMode::mode5;
  stream.output = &output;
  stream.targetIndex = value;
  stream.instanceSelector = flag;
  record.stream(stream);
  return !output.failed();
}

bool streamEntityMode6(EntityStreamStruct& record, std::int32_t first, std::int32_t second,
                       FieldDescriptor* target) {
  EntityStream stream;
  stream.mode = StreamMode::mode6;
  stream.targetIndex = first;
  stream.counter = second;
  stream.target = target;
  record.stream(stream);
  return true;
}

void describeEntityFieldsMode7(EntityStreamStruct& record, std::vector<FieldDescriptor>& out,
                               bool instanceSelector) {
  EntityStream stream;
  stream.mode = StreamMode::describeVariant;
  stream.descriptors = out;
  stream.instanceSelector = instanceSelector;
  record.stream(stream);
  out = std::move(stream.descriptors);
}
