// The command builders of the client: one per opcode, each filling the
// fields its command uses.

#include "game/entity/entity.h"
#include "game/net/client.h"
#include "game/world/world.h"

namespace {

// Every builder in this file starts here, directly or through a helper. Only the opcode byte is
// set, so a field the builder leaves alone keeps the default a new Command gives it. The cast
// keeps eight bits, so an opcode has to fit in 0 to 255.
Command commandOf(CommandType opcode) {
  Command command;
  command.opcode = static_cast<std::uint8_t>(opcode);
  return command;
}

// Shared by Move and AttackLocation, which name a spot by coordinates; the caller adds its flags
// afterwards.
Command positionCommand(CommandType opcode, const Vec3& position) {
  Command command = commandOf(opcode);
  command.x = position.x;
  command.y = position.y;
  command.z = position.z;
  return command;
}

}  // namespace

// The command comes in by value, so the issuer is written into a copy. This is the one place here
// that sets the issuer, which is why no builder does. True means the command waits in
// pendingCommands, not that it was sent or carried out.
bool Client::queueCommand(EntityHandle issuer, Command command) {
  if (!acceptCommands) return false;
  // Only the issuer is cut down to its index; item and target keep the whole handle the builder
  // stored.
  command.issuer = issuer.index;
  pendingCommands.push_back(command);
  return true;
}

// Only for opcodes that need no item, target or value, since none is filled in here.
bool Client::queueSimpleCommand(EntityHandle issuer, CommandType opcode) {
  return queueCommand(issuer, commandOf(opcode));
}

// What the value means depends on the opcode: a count for Drop, a slot for Equip, and 0 for
// Unequip and Reload.
bool Client::queueItemCommand(EntityHandle issuer, EntityHandle item, std::uint32_t value,
                              CommandType opcode) {
  Command command = commandOf(opcode);
  command.item = item;
  command.setValue(value);
  return queueCommand(issuer, command);
}

// Each modifier bit is tested alone, so they combine freely and other bits are ignored. For
// example, 0x840 is 0x800 plus 0x40: flags 0 and 2 are set and flag 1 is clear.
bool Client::queueMove(EntityHandle issuer, const Vec3& position, std::uint32_t modifiers) {
  Command command = positionCommand(CommandType::Move, position);
  command.setFlag(0, (modifiers & runModifier) != 0);
  command.setFlag(1, (modifiers & controlModifier) != 0);
  command.setFlag(2, (modifiers & altModifier) != 0);
  return queueCommand(issuer, command);
}

// The body location is written even without a called shot, so flag 1 marks one, not a nonzero
// value; location 0 can therefore be called too.
bool Client::queueAttack(EntityHandle issuer, EntityHandle target, bool modeBit, std::uint32_t bodyLocation,
                         bool calledShot) {
  Command command = commandOf(CommandType::Attack);
  command.target = target;
  command.setValue(bodyLocation);
  command.setFlag(0, modeBit);
  command.setFlag(1, calledShot);
  return queueCommand(issuer, command);
}

// Unlike the count of a drop, a value of 0 is queued here.
bool Client::queuePickUp(EntityHandle issuer, EntityHandle item, std::uint32_t value, bool bit) {
  Command command = commandOf(CommandType::PickUp);
  command.item = item;
  command.setValue(value);
  command.setFlag(0, bit);
  return queueCommand(issuer, command);
}

bool Client::queueUseOn(EntityHandle issuer, EntityHandle item, EntityHandle target, bool bit) {
  Command command = commandOf(CommandType::UseOn);
  command.item = item;
  command.target = target;
  command.setFlag(0, bit);
  return queueCommand(issuer, command);
}

// False can mean a zero count or that commands are not accepted; the caller cannot tell which.
bool Client::queueDrop(EntityHandle issuer, EntityHandle item, std::uint32_t count) {
  if (count == 0) return false;
  return queueItemCommand(issuer, item, count, CommandType::Drop);
}

// Slot 0 is queued like any other, so there is no zero check as in queueDrop.
bool Client::queueEquip(EntityHandle issuer, EntityHandle item, std::uint32_t slot) {
  return queueItemCommand(issuer, item, slot, CommandType::Equip);
}

bool Client::queueUnequip(EntityHandle issuer, EntityHandle item) {
  return queueItemCommand(issuer, item, 0, CommandType::Unequip);
}

// Only the direction travels, with flag 0 clear for forwards; the mode wanted is not named.
bool Client::queueCycleFireMode(EntityHandle issuer, EntityHandle weapon, bool backwards) {
  Command command = commandOf(CommandType::CycleFireMode);
  command.item = weapon;
  command.setFlag(0, backwards);
  return queueCommand(issuer, command);
}

// The mode is passed on as given, so keeping it in range is up to the caller.
bool Client::queueSetSentryMode(EntityHandle issuer, std::uint32_t mode) {
  Command command = commandOf(CommandType::SetSentryMode);
  command.setValue(mode);
  return queueCommand(issuer, command);
}

bool Client::queueSetSentryAccuracy(EntityHandle issuer, std::uint32_t accuracy) {
  Command command = commandOf(CommandType::SetSentryAccuracy);
  command.setValue(accuracy);
  return queueCommand(issuer, command);
}

bool Client::queueAttackLocation(EntityHandle issuer, const Vec3& position, bool bit) {
  Command command = positionCommand(CommandType::AttackLocation, position);
  command.setFlag(0, bit);
  return queueCommand(issuer, command);
}

bool Client::queueReload(EntityHandle issuer, EntityHandle weapon) {
  return queueItemCommand(issuer, weapon, 0, CommandType::Reload);
}

namespace {

// The holder goes into target and the goods into item, whichever way they move. Putting 3 items
// into a container and taking 3 out differ in the opcode alone.
Command transferCommand(CommandType opcode, EntityHandle holder, EntityHandle item, std::uint32_t count) {
  Command command = commandOf(opcode);
  command.target = holder;
  command.item = item;
  command.setValue(count);
  return command;
}

}  // namespace

bool Client::queuePutItem(EntityHandle issuer, EntityHandle container, EntityHandle item,
                          std::uint32_t count) {
  if (count == 0) return false;
  return queueCommand(issuer, transferCommand(CommandType::PutItem, container, item, count));
}

bool Client::queueTakeItem(EntityHandle issuer, EntityHandle container, EntityHandle item,
                           std::uint32_t count) {
  if (count == 0) return false;
  return queueCommand(issuer, transferCommand(CommandType::TakeItem, container, item, count));
}

// The container must resolve to an existing entity, because it is read here even while commands
// are not accepted.
bool Client::queueTakeAll(EntityHandle issuer, EntityHandle container) {
  EntityHandle resolved = container;
  // This sees the contents at the time of queueing; the command runs at a later tick, when they
  // may have changed.
  if (resolved.get()->getItems().empty()) return false;
  Command command = commandOf(CommandType::TakeAll);
  command.target = container;
  return queueCommand(issuer, command);
}

bool Client::queueUseSkill(EntityHandle issuer, EntityHandle target, std::uint32_t skill, bool bit) {
  Command command = commandOf(CommandType::UseSkill);
  command.target = target;
  command.setValue(skill);
  command.setFlag(0, bit);
  return queueCommand(issuer, command);
}

bool Client::queueTalk(EntityHandle issuer, EntityHandle target, bool bit) {
  Command command = commandOf(CommandType::Talk);
  command.target = target;
  command.setFlag(0, bit);
  return queueCommand(issuer, command);
}

bool Client::queuePlantItem(EntityHandle issuer, EntityHandle victim, EntityHandle item,
                            std::uint32_t count) {
  if (count == 0) return false;
  return queueCommand(issuer, transferCommand(CommandType::PlantItem, victim, item, count));
}

bool Client::queueStealItem(EntityHandle issuer, EntityHandle victim, EntityHandle item,
                            std::uint32_t count) {
  if (count == 0) return false;
  return queueCommand(issuer, transferCommand(CommandType::StealItem, victim, item, count));
}

// The trap travels as the item, not as the target.
bool Client::queueSetTrapTimer(EntityHandle issuer, EntityHandle trap, std::uint32_t time) {
  Command command = commandOf(CommandType::SetTrapTimer);
  command.item = trap;
  command.setValue(time);
  return queueCommand(issuer, command);
}

bool Client::queueSetTrapFrequency(EntityHandle issuer, EntityHandle trap, std::uint32_t frequency) {
  Command command = commandOf(CommandType::SetTrapFrequency);
  command.item = trap;
  command.setValue(frequency);
  return queueCommand(issuer, command);
}

// The switch travels in the value, whereas queueAttack marks its called shot with flag 1.
bool Client::queueSetCalledShot(EntityHandle issuer, EntityHandle weapon, bool on) {
  Command command = commandOf(CommandType::SetCalledShot);
  command.item = weapon;
  command.setValue(on ? 1 : 0);
  return queueCommand(issuer, command);
}

// The 0 written here is what an unused value travels as anyway.
bool Client::queueOverwatch(EntityHandle issuer) {
  Command command = commandOf(CommandType::Overwatch);
  command.setValue(0);
  return queueCommand(issuer, command);
}
