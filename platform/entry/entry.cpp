#include "platform/entry/entry.h"

namespace plat {

void comInitialize() {}
void comUninitialize() {}
void postQuitMessage(int) {}

}  // namespace plat
