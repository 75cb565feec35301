// The self-test classes: their fields in the stream's order, LinkHack's
// values after initialisation and its registration.

#include "game/entity/link_hack.h"

#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"

LinkHack::ClassTypeLinkHack LinkHack::classType;

namespace {

const ClassRegistration linkHackRegistration(LinkHack::classType);

}  // namespace

// Referenced by the linker so that the class registers in every program
// that links the entity framework: it is made by name only.
extern "C" const int kezLinkHackClassLinked = 1;

void TestClass::stream(EntityStream& stream) {
  stream.group("struct");
  stream.intField("test", test, streamDefault, FieldFlags::classTemplate);
}

Entity* LinkHack::ClassTypeLinkHack::create(bool addToWorld) const {
  return finishCreate(new LinkHack, addToWorld);
}

std::uint32_t LinkHack::ClassTypeLinkHack::getFlags() const { return entityClassFlags("LinkHack"); }

const std::vector<String>& LinkHack::listChoices() {
  static const std::vector<String> choices = {"op1", "op2", "op3"};
  return choices;
}

LinkHack::LinkHack() { className = "LinkHack"; }

void LinkHack::initDefaults() {
  Entity::initDefaults();
  test = 5;
  btest = false;
  rtest = 4.03f;
  ctest = ColorVector{1.0f, 0.5f, 0.25f};
  sgtest = ColorRemap{ColorVector{1.0f, 0.5f, 0.0f}, 1.0f, 0.5f};
  sttest = "string test";
  sprtest = String();
  invtest.clear();
  lsttest = "op1";
  qualifiedNumber = QualifiedNumber{QualifiedNumber::lessThan, 1, 1};
  player = PlayerSelection{1, 0};
}

void LinkHack::stream(EntityStream& stream) {
  constexpr std::int32_t editable = FieldFlags::classTemplate;
  constexpr std::int32_t everywhere = FieldFlags::instance | FieldFlags::classTemplate;
  stream.structField("structTest", structTest, false);
  stream.choiceField("lsttest", lsttest, "op2", listChoices(), listChoiceExtent, editable);
  stream.intField("test", test, 10, everywhere);
  stream.boolField("btest", btest, true, everywhere);
  stream.realField("rtest", rtest, 3.5f, editable);
  stream.group("testgropu");
  stream.colorField("ctest", ctest, ColorVector::blue, editable);
  stream.colorRemapField("sgtest", sgtest, ColorRemap(), editable);
  stream.textField("sttest", sttest, "def", editable);
  stream.stringField("sprtest", sprtest, "", StreamType::sprite, editable);
  stream.inventoryField("invtest", invtest, InventoryList(), editable);
  // Shown in no editor; a frame nothing fills, so the identity will do as
  // the default.
  stream.frameField("frameTest", frameTest, Matrix34(), 0);
  stream.rectField("r2Test", r2Test, Rect(), 0);
  stream.playerField("player", player, PlayerSelection{1, 0}, editable);
  stream.qualifiedNumberField("qualifiedNumber", qualifiedNumber,
                              QualifiedNumber{QualifiedNumber::lessThan, 1, 1}, editable);
  // Handles read here go nowhere: the list lives for this walk only.
  EntityHandleList links;
  stream.handleListField("invlinks", links, EntityHandleList(), 0);
}
