// The least form of what the actor's speech completes. It answers as its
// own source will in the cases the dispatch, the queue and the think rely
// on, and does nothing more; the source that builds it replaces it here.

#include "game/entity/actor/actor.h"

void Actor::hearClickSpeech(EntityHandle speaker) { (void)speaker; }
