#include "engine/window/window_manager.h"

#include "engine/profile/profile.h"
#include "engine/window/window.h"
#include "std_app/application.h"

WWindowManager::~WWindowManager() = default;

void WWindowManager::tick() {
  static Profile section("WWindowManager::tick");
  ProfileScope scope(section);
  if (WWindow* top = modalWindow()) top->modalTick();
}

void WWindowManager::runModalLoop(WWindow& window) {
  modal_.push_back(&window);
  // The loop ends on an exception too; the stack must not keep the window.
  struct Pop {
    std::vector<WWindow*>& stack;
    ~Pop() { stack.pop_back(); }
  } pop{modal_};
  application_.loop(window.running);
}
