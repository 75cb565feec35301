/*
 * Repeats frames until the caller's running flag or the shared quit flag stops them.
 */
#include "std_app/application.h"

#include "engine/profile/profile.h"

Application::~Application() = default;

void Application::run() {
  // A quit left from an earlier run would end this loop in its first frame.
  quit_ = false;
  bool running = true;
  loop(running);
}

void Application::quit() { quit_ = true; }

void Application::loop(bool& running) {
  static Profile section("Application::loop");
  ProfileScope scope(section);
  running = true;
  trace("    Application::loop() enter\n");
  for (;;) {
    processEvents();
    if (!running || quit_) break;
    process();
    if (!running || quit_) break;
    draw();
    if (!running || quit_) break;
  }
  // A quit leaves running set.
  running = false;
  trace("    Application::loop() exit\n");
}
