/*
 * Registers the Datatape class and turns reading a tape into a brief in the World. The label is
 * the only state added to the Collectable's: it is streamed ahead of the base fields, compared
 * before stacks merge, and used as the lookup key when the tape is read. A reading that passes the
 * user check reports its outcome through the result's key.
 */
#include "game/entity/collectable/datatape.h"

#include <algorithm>

#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/entity/estream.h"
#include "game/world/world.h"

Datatape::ClassTypeDatatape Datatape::classType;

namespace {

const ClassRegistration datatapeRegistration(Datatape::classType);

}  // namespace

extern "C" const int kezDatatapeClassLinked = 1;

Entity* Datatape::ClassTypeDatatape::create(bool addToWorld) const {
  return finishCreate(new Datatape, addToWorld);
}

std::uint32_t Datatape::ClassTypeDatatape::getFlags() const { return entityClassFlags("Datatape"); }

Datatape::Datatape() { className = "Datatape"; }

void Datatape::initDefaults() {
  Collectable::initDefaults();
  textLabel = String();
}

void Datatape::stream(EntityStream& s) {
  s.classMarker("Datatape");
  s.group("Datatape");
  s.textField("Text Label", textLabel, "", FieldFlags::instance | FieldFlags::classTemplate);
  Collectable::stream(s);
}

bool Datatape::canMergeWith(EntityHandle other) {
  if (!Collectable::canMergeWith(other)) return false;
  // The cast gives null for an item of another class, which refuses the merge before any label is
  // read.
  auto* tape = dynamic_cast<Datatape*>(other.get());
  return tape != nullptr && tape->textLabel == textLabel;
}

ActionResult Datatape::use(EntityHandle user, EntityHandle with) {
  (void)with;
  ActionResult result = ActionResult::success();
  result.thing = handle;
  Entity* reader = user.get();
  if (!reader->isActor() && !reader->isAlive()) {
    result.flags |= ActionResult::InvalidTarget;
    return result;
  }
  World* world = theWorld;
  if (world == nullptr) {
    result.key = "NoInfo";
    return result;
  }
  // The mission's text table: its speech texts, the shared ones behind.
  const Dictionary& texts = world->speechDictionary;
  // A label "tape1" looks up "title_tape1" here and "tape1" for the text below. Only an empty text
  // means there is nothing to read.
  const String title = texts.Find(String("title_") + textLabel);
  const String text = texts.Find(textLabel);
  if (text.isEmpty()) {
    // Titles are compared, not labels, so two tapes whose titles read alike count as one brief.
    result.key = "NoInfo";
  } else if (std::find(world->briefKeys.begin(), world->briefKeys.end(), title) != world->briefKeys.end()) {
    result.key = "AlreadyUploaded";
  } else {
    world->addBrief(title, text);
    result.key = "InfoUploaded";
  }
  return result;
}
