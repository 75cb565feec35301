#include "main_menu/menu_manager.h"

WMenuManager* menuRoot = nullptr;

void WMenuManager::modalTick() { close(); }
