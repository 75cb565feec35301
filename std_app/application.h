#pragma once
// The main loop of the program. A frame is event polling, processing and
// drawing. Loops nest: every modal window runs its own loop with its own
// running flag, so closing a modal window ends only its loop, while quit
// ends every loop at its next check.

class Application {
 public:
  Application() = default;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  virtual ~Application();

  // Clears the quit flag and runs the loop on a running flag of its own.
  virtual void run();
  // Every running loop, nested or not, ends at its next check.
  virtual void quit();
  // Sets running, then repeats processEvents, process and draw, checking
  // after each of the three that running is still set and quit was not
  // asked for, and leaves at the first check that fails; clears running on
  // the way out.
  virtual void loop(bool& running);
  // True when a device or a delivered event reported work.
  virtual bool processEvents() = 0;
  virtual void process() = 0;
  virtual void draw() = 0;
  // False when start-up failed; uninit runs in either case.
  virtual bool init() = 0;
  virtual void uninit() = 0;

  bool quitRequested() const { return quit_; }

 protected:
  // Debug traces of the frame's steps; they write nothing.
  void trace(const char* text) { (void)text; }

  bool quit_ = false;
};
