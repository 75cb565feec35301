// The running sprite sequence as a small script. The running animation's
// step script is a list of 16-bit values: one of 0 or more is a frame to
// show, a negative one a command, some commands followed by operands.
//
//   -45              the action frame (onActionFrame)
//   -44, -41, -40    a sound: played now once a frame was shown, else held
//                    until the next step
//   -43 a b c        a release with the three values, sign-extended
//   -42              a release with three zeros
//   -6               the sequence's overlay
//   -5 target        jump
//   -4               loop to the start
//   -3 delay         milliseconds between frames from now on
//   -2 wait          wait that many milliseconds; no frame is shown
//   anything else    ignored
//
// The script comes from a sprite file, so one step runs at most as many
// commands as the script has values, plus one: a script of commands alone
// ([-4], or [-5, 0]) would otherwise never give the game thread back. A
// command whose operand lies past the end ends the script. A command that
// starts another sequence ends the step.

#include "engine/report/error_record.h"
#include "game/entity/entity.h"
#include "game/entity/entity_registry.h"
#include "game/entity/nesting_guard.h"
#include "game/world/world.h"

namespace {

enum Command : std::int16_t {
  actionFrame = -45,
  soundA = -44,
  release = -43,
  releaseZero = -42,
  soundB = -41,
  soundC = -40,
  overlayStart = -6,
  jump = -5,
  loop = -4,
  delay = -3,
  wait = -2,
};

float gameSeconds() { return theWorld != nullptr ? theWorld->tickTime : 0.0f; }

// Steps nested deeper than this wait for the next think. Deeper than the
// few a sequence's end legitimately starts (an actor's posture change runs
// two), and than the actor's own bound on its sequence ends.
constexpr std::uint8_t maxSequenceStepDepth = 16;

// The highest position an ended sequence is held at; 0xFFFF is the
// position before a sequence's first step.
constexpr std::uint16_t lastPastTheEnd = 0xFFFE;

}  // namespace

bool Entity::startDefaultSequence(const String& name) {
  if (!BaseEntity::startDefaultSequence(name)) return false;
  if (nextEngineThink() == 0.0f) setNextEngineThink(gameSeconds());
  stepSequence();
  return true;
}

void Entity::stepSequence() {
  if (sequenceStepDepth >= maxSequenceStepDepth) {
    // A sequence that keeps ending and starting again inside its own step:
    // the rest waits a frame's time, as after a frame shown.
    setNextEngineThink(gameSeconds() + static_cast<float>(sequenceDelay) * 0.001f);
    return;
  }
  const NestingGuard guard(sequenceStepDepth);
  if (pendingSound != -1 && sequenceUnheard == 0) playSound(pendingSound);
  const std::size_t length = stepScript.size();
  // Past the end the position counts on, but stops short of 0xFFFF (the
  // mark of a fresh start), from which one more step would wrap round and
  // play an ended sequence again.
  if (sequenceFrame != lastPastTheEnd || length > lastPastTheEnd) ++sequenceFrame;
  pendingSound = -1;
  if (sequenceFrame >= length) {
    onSequenceEnd();
    updateFacingFrame();
    return;
  }
  // The operand after the command just passed, if the script has it; the
  // frame is left on it.
  const auto operand = [&](std::int32_t& value) {
    if (sequenceFrame >= length) return false;
    value = stepScript[sequenceFrame];
    return true;
  };
  std::size_t commandsLeft = length + 1;
  // A command's handler may start another sequence, which takes its own
  // first step on its own script: this step ends there, for its script,
  // its length and its position are no longer the entity's.
  const std::uint32_t startsBefore = sequenceStarts;
  while (stepScript[sequenceFrame] < 0) {
    if (commandsLeft-- == 0) {
      onSequenceEnd();
      return;
    }
    const std::int16_t command = stepScript[sequenceFrame];
    ++sequenceFrame;
    switch (command) {
      case actionFrame:
        onActionFrame();
        break;
      case soundA:
      case soundB:
      case soundC:
        if (sequenceUnheard != 0) {
          // Run through unheard: nothing is held for later either.
        } else if (started != 0) {
          playSound(command);
        } else {
          pendingSound = command;
        }
        break;
      case release: {
        SequenceRelease values;
        for (std::int32_t& value : values.values) {
          if (!operand(value)) {
            onSequenceEnd();
            return;
          }
          ++sequenceFrame;
        }
        onSequenceRelease(values);
        break;
      }
      case releaseZero:
        onSequenceRelease(SequenceRelease{});
        break;
      case overlayStart:
        startOverlay(spriteName, sequenceName, orientation);
        break;
      case jump: {
        std::int32_t target = 0;
        if (!operand(target)) {
          onSequenceEnd();
          return;
        }
        sequenceFrame = static_cast<std::uint16_t>(target);
        break;
      }
      case loop:
        sequenceFrame = 0;
        break;
      case delay: {
        std::int32_t milliseconds = 0;
        if (!operand(milliseconds)) {
          onSequenceEnd();
          return;
        }
        ++sequenceFrame;
        sequenceDelay = static_cast<std::uint16_t>(milliseconds);
        break;
      }
      case wait: {
        std::int32_t milliseconds = 0;
        if (!operand(milliseconds)) {
          onSequenceEnd();
          return;
        }
        // The next step moves past the operand.
        setNextEngineThink(gameSeconds() + static_cast<float>(milliseconds) * 0.001f);
        return;
      }
      default:
        break;
    }
    if (sequenceStarts != startsBefore) return;
    if (sequenceFrame >= length) {
      onSequenceEnd();
      return;
    }
  }
  started = 1;
  animationFrame = static_cast<std::uint16_t>(stepScript[sequenceFrame]);
  setNextEngineThink(gameSeconds() + static_cast<float>(sequenceDelay) * 0.001f);
  updateFacingFrame();
}

bool Entity::showSequenceAsLeft(const String& name) {
  const NestingGuard unheard(sequenceUnheard);
  if (!startDefaultSequence(name)) return false;
  for (std::size_t steps = 0; steps <= stepScript.size() && sequenceFrame < stepScript.size(); ++steps)
    stepSequence();
  return true;
}

Entity::SpriteReports& Entity::spriteReports() {
  if (spriteReportsSprite_ != spriteIndex) {
    spriteReportsSprite_ = spriteIndex;
    spriteReports_ = SpriteReports();
  }
  return spriteReports_;
}

bool Entity::startSequenceVariant(const String& base, const String& part, const String& variant,
                                  const String& suffix) {
  // Each name is made only when the ones before it are missing, and an
  // empty part adds nothing to copy: a walker starts its walk and its rest
  // at every leg.
  const auto join = [](const String& a, const String& b) { return b.isEmpty() ? a : a + b; };
  const String stem = join(base, part);
  if (startDefaultSequence(join(join(stem, variant), suffix)) || startDefaultSequence(join(stem, variant)) ||
      startDefaultSequence(join(stem, suffix)) || startDefaultSequence(stem))
    return true;
  if (!spriteReports().missingSequences.first(base + part + variant + suffix)) return false;
  reportError("Sequence:%s%s%s%s could not be set for entity:%s", base.text(), part.text(), variant.text(),
              suffix.text(), displayName.text());
  return false;
}

// The base version: a fresh overlay entity, attached to this one, runs the
// sequence. Overlays override it to start themselves.
void Entity::startOverlay(const String& sprite, const String& sequence, const Matrix3& turned) {
  // An entity read with the entity table starts its overlay once the table
  // is whole.
  if (theWorld != nullptr && theWorld->deferOverlay(entryIndex, sprite, sequence, turned)) return;
  if (overlay.isValid()) overlay.get()->destroy();
  const std::int32_t overlayClass = findClassIndex("Overlay");
  Entity* made =
      overlayClass >= 0 ? entityRegistry()[static_cast<std::size_t>(overlayClass)]->create(true) : nullptr;
  overlay = made != nullptr ? made->handle : EntityHandle();
  if (!overlay.isValid()) return;
  made->setAttached(handle);
  made->startOverlay(sprite, sequence, turned);
  // Drawn as an overlay of its own unless it rides a living actor.
  if (overlay.isValid() && !(isAlive() && isActor())) made->entityFlags |= 0x08;
}
