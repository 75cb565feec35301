#pragma once
// The brain of a squad member the player commands: it keeps the member's
// sentry mode and accuracy. So far the least of it; its targets and attack
// orders come with the AI.

#include <cstdint>

#include "game/entity/entity.h"

class SentryAI : public Entity {
 public:
  class ClassTypeSentryAI : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "SentryAI"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeSentryAI classType;

  // A new sentry brain; with addToWorld it gets an entry in the World's
  // entity table, its defaults and is told it was created.
  static SentryAI* create(bool addToWorld);

  SentryAI();

  ClassType& getClassType() override { return classType; }
  // Not an AI brain: the player commands the member, the sentry only
  // watches over it while the player does not.
  bool isSentryAI() override { return true; }
  void setSentryMode(std::int32_t value) override { mode = value; }
  std::int32_t getSentryMode() override { return mode; }
  void setSentryAccuracy(std::int32_t value) override { accuracy = value; }
  std::int32_t getSentryAccuracy() override { return accuracy; }

  std::int32_t mode = 0;
  std::int32_t accuracy = 0;
};
