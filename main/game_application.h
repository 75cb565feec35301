#pragma once
// The game's application: the standard frame, run through the front end's
// menus.

#include "std_app/std_app.h"

class GameApplication : public StandardApplication {
 public:
  using StandardApplication::StandardApplication;

  bool init() override;
  // Clears the quit flag and runs the menus, in whose modal window the main
  // loop runs; returns when they close.
  void run() override;
  void uninit() override;
  // The frame's processing. A modal loop can start inside a frame; the
  // processing of its frames must not run the outer frame's again.
  void process() override;
};
