#include "main_menu/run_menus.h"

#include <memory>

#include "engine/window/window_manager.h"
#include "main_menu/menu_manager.h"

void runMenus(WWindowManager& windowManager, Render* render) {
  auto root = std::make_unique<WMenuManager>(windowManager, render);
  menuRoot = root.get();
  struct Forget {
    ~Forget() { menuRoot = nullptr; }
  } forget;
  // The sample mission is played first; where it cannot be, the sample
  // scene shows instead.
  if (root->playSampleMission()) return;
  windowManager.runModalLoop(*root);
}
