#include "game/gui/map_window.h"

Player* WMapWindow::findLocalPlayer() { return current != nullptr ? current->localPlayer : nullptr; }
