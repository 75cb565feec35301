#pragma once
// What the World's frame step asks of the game session: the client that
// receives the command frames and runs each at its tick, and the host (on
// the hosting peer only) whose tick clock sends the frames that are due.
// The session's Client and Server derive from these. Saved games keep the
// host's clock: the World writes and reads it through them.

#include <cstdint>

class BIStream;
class BOStream;
class FrameHost;

class FrameClient {
 public:
  FrameClient() = default;
  FrameClient(const FrameClient&) = default;
  FrameClient& operator=(const FrameClient&) = default;
  virtual ~FrameClient() = default;

  // Whether the World may run its next tick: a frame for it has arrived.
  virtual bool update() = 0;
  // Executes the commands of the frame for the coming tick and makes the
  // frame's random value the World's base seed; false when no frame ran.
  virtual bool runFrames() = 0;
  // The private host this process runs (single player, campaign), or null.
  virtual FrameHost* localHost() const { return nullptr; }
  // After a saved game's host clock was read: the tick of the next frame.
  virtual void resumeFrames(std::int32_t nextFrameTick) { (void)nextFrameTick; }

  // Set while the game runs.
  std::uint8_t acceptCommands = 0;
  // Frames received and not yet executed; 0 when fewer than 2 wait.
  std::int32_t bufferedFrames = 0;
};

class FrameHost {
 public:
  FrameHost() = default;
  FrameHost(const FrameHost&) = default;
  FrameHost& operator=(const FrameHost&) = default;
  virtual ~FrameHost() = default;

  // Advances the host's tick clock by the frame's seconds and sends the
  // frames that are due.
  virtual void advanceTicks(float elapsed) = 0;
  // The clock's record "<SSG>" of saved games; the read answers the next
  // frame's tick, 0 for a record that does not read.
  virtual bool writeClock(BOStream& output) const {
    (void)output;
    return false;
  }
  virtual std::int32_t readClock(BIStream& input) {
    (void)input;
    return 0;
  }
  // After a saved game without a host clock: the clock stands just before
  // the given tick, whose frame it sends next.
  virtual void resumeClock(std::int32_t nextFrameTick) { (void)nextFrameTick; }
};
