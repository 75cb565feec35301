#include "engine/window/window_manager.h"

#include <algorithm>

#include "engine/profile/profile.h"
#include "engine/window/window.h"
#include "std_app/application.h"

WWindowManager::~WWindowManager() = default;

void WWindowManager::tick() {
  static Profile section("WWindowManager::tick");
  ProfileScope scope(section);
  if (root_ != nullptr) root_->tickAll();
  if (WWindow* top = modalWindow()) top->tickModal();
}

void WWindowManager::runModalLoop(WWindow& window) {
  modal_.push_back(&window);
  // The loop ends on an exception too; the stack must not keep the window.
  struct Pop {
    std::vector<WWindow*>& stack;
    WWindow* window;
    ~Pop() { stack.erase(std::remove(stack.begin(), stack.end(), window), stack.end()); }
  } pop{modal_, &window};
  application_.loop(window.modalRunning);
}

void WWindowManager::endModal(WWindow* window) {
  if (window == nullptr) return;
  window->modalRunning = false;
  modal_.erase(std::remove(modal_.begin(), modal_.end(), window), modal_.end());
}
