// The actor's side of a conversation: the character talked to says its
// click speech to the talker, through the World's speech.

#include "game/entity/actor/actor.h"
#include "game/world/world.h"

void Actor::hearClickSpeech(EntityHandle speaker) {
  if (World* world = theWorld) world->sayClickSpeech(handle, speaker);
}
