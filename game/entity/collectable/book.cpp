#include "game/entity/collectable/book.h"

#include <algorithm>

#include "engine/math/saturating.h"
#include "engine/report/error_record.h"
#include "game/core/attributes.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"

Book::ClassTypeBook Book::classType;

namespace {

const ClassRegistration bookRegistration(Book::classType);

// The most one reading teaches.
constexpr std::int64_t largestBookGain = 15;

}  // namespace

// Referenced by the linker so that the class registers in every program
// that links the items.
extern "C" const int kezBookClassLinked = 1;

Entity* Book::ClassTypeBook::create(bool addToWorld) const { return finishCreate(new Book, addToWorld); }

std::uint32_t Book::ClassTypeBook::getFlags() const { return entityClassFlags("Book"); }

Book::Book() { className = "Book"; }

void Book::initDefaults() {
  Collectable::initDefaults();
  skillEffected = "smallGuns";
}

const std::vector<String>& Book::skillChoices() {
  static const std::vector<String> choices = [] {
    std::vector<String> names;
    for (std::size_t i = 0; i < Skills::count; ++i) names.push_back(Skills::nameTable()[i]);
    return names;
  }();
  return choices;
}

ActionResult Book::use(EntityHandle user, EntityHandle) {
  ActionResult result = ActionResult::success();
  result.thing = handle;
  Entity* reader = user.get();
  if (!reader->isActor() && !reader->isAlive()) {
    result.flags |= ActionResult::InvalidTarget;
    return result;
  }
  Attributes copy = reader->getBaseAttributes();
  // Wide arithmetic: a skill read from a damaged file may sit at either
  // end of the range.
  const std::int64_t skill = copy.skills.get(skillEffected);
  const std::int64_t gain = std::clamp<std::int64_t>((100 - skill) / 3, 0, largestBookGain);
  std::int64_t value = skill + gain;
  if (reader->getAttributes().perks.getRank("comprehension") > 0) value = value * 3 / 2;
  copy.skills.set(skillEffected, clampToInt32(value));
  reader->setAttributes(copy);
  // One reading spends one book: a stack read where it lies (used
  // directly, or through a key used on it) keeps the rest.
  if (count > 1) {
    --count;
  } else {
    destroy();
  }
  return result;
}

void Book::stream(EntityStream& s) {
  s.classMarker("Book");
  s.group("Book");
  const bool editor = s.forEditor();
  static const std::vector<String> none;
  const std::vector<String>& choices = editor ? skillChoices() : none;
  s.choiceField("Skill Effected", skillEffected, "smallGuns", choices,
                editor ? 18 * static_cast<std::int32_t>(choices.size()) + 5 : 0, FieldFlags::classTemplate);
  Collectable::stream(s);
  // A skill the table does not hold (a misspelt name in an entity file)
  // teaches nothing: the book would be read and used up for no gain, and
  // nobody would know why. Said once as the book is read in.
  if (s.mode == StreamMode::read && Skills::indexOf(skillEffected) < 0)
    reportWarning("game/entity/collectable/book", __LINE__,
                  "Book %s: Skill Effected \"%s\" is no skill; reading it teaches nothing", displayName.text(),
                  skillEffected.text());
}
