/*
 * Ticks the window tree and runs modal windows in nested application loops. Each run is a local of
 * its runModalLoop call, listed in runs_ so that endModal and forgetWindow can stop it through its
 * flag; only the call itself unlists it.
 */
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
  // Looked up after the root's ticks, so a modal window closed by one of them gets no modal tick.
  if (WWindow* top = modalWindow()) top->tickModal();
}

std::int32_t WWindowManager::runModalLoop(WWindow& window) {
  ModalRun run{&window, true, window.closeCode};
  runs_.push_back(&run);
  ++window.modalLoops_;
  window.modalRunning = true;
  // The loop ends on an exception too; the list must not keep the run.
  struct Leave {
    std::vector<ModalRun*>& runs;
    ModalRun& run;
    ~Leave() {
      runs.erase(std::remove(runs.begin(), runs.end(), &run), runs.end());
      if (run.window == nullptr) return;
      --run.window->modalLoops_;
      run.window->modalRunning = false;
    }
  } leave{runs_, run};
  application_.loop(run.running);
  return run.window != nullptr ? run.window->closeCode : run.closeCode;
}

void WWindowManager::endModal(WWindow* window) {
  if (window == nullptr) return;
  window->modalRunning = false;
  for (ModalRun* run : runs_)
    if (run->window == window) run->running = false;
}

void WWindowManager::forgetWindow(WWindow* window) {
  endModal(window);
  for (ModalRun* run : runs_) {
    if (run->window != window) continue;
    run->closeCode = window->closeCode;
    run->window = nullptr;
  }
}

WWindow* WWindowManager::modalWindow() const {
  // Ended runs stay listed until their loops return, so they are skipped: with B just closed above
  // a running A, the answer is already A.
  for (auto run = runs_.rbegin(); run != runs_.rend(); ++run)
    if ((*run)->running && (*run)->window != nullptr) return (*run)->window;
  return nullptr;
}
