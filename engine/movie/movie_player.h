#pragma once
// Plays a list of movies one after another into the display's back buffer,
// centred, one frame per step as the owning window ticks. The movies' sound
// goes through the sound manager's driver, whose other sounds stop when
// playback starts.
//
// Only one movie plays at a time in the whole program: the open movie and
// its place in the playlist are shared by every player. A player that starts
// closes whatever movie was open; from then on the others leave the movie
// alone (they neither step, skip nor close it) and report themselves finished.

#include <cstdint>
#include <vector>

#include "engine/display/rect_list.h"
#include "engine/string/string.h"

class Display;
class File;

namespace plat {
struct Movie;
}

class MoviePlayer {
 public:
  MoviePlayer() = default;
  MoviePlayer(const MoviePlayer&) = delete;
  MoviePlayer& operator=(const MoviePlayer&) = delete;
  // Closes the movie when this player opened it, and lets go of its file.
  ~MoviePlayer();

  // Copies the names as the playlist, points the movies' sound at the sound
  // manager's driver and opens the first movie; when it opens, every other
  // sound stops (the music pauses) and the answer is true. An empty list
  // opens nothing and answers false.
  bool start(Display* display, const std::vector<String>& names);
  // Opens the playlist entry of the index in place of any open movie (which
  // is closed, whichever player opened it). A name from data is only ever
  // looked up through the file manager, and only when it stays below the
  // data folders; when nothing opens: warning "Couldn't open bink file" and
  // the player closes.
  void openFile(std::int32_t index);
  // One frame step: when the next frame is due, decodes it, copies it
  // centred into the back buffer (cut to the buffer when the movie is larger
  // or off-centre) and adds the areas that changed, cut to the buffer, to
  // invalidated for the owning window to redraw. After a movie's last frame
  // the next one opens; after the last movie's, the last frame stays.
  void drawFrame(RectList& invalidated);
  // Skips to the next movie; on the last one the movie stays open and the
  // player has finished.
  void nextFile();
  // No movie of this player's open (none at all, or one another player
  // started since), the open movie's last frame shown, or the playlist done.
  bool isFinished() const;
  // Closes the movie when this player opened it (the index goes back to 0)
  // and lets go of its file; a movie another player started since plays on.
  void close();
  void pause(bool flag);

  Display* display() const { return display_; }
  std::int32_t movieWidth() const { return movieWidth_; }
  std::int32_t movieHeight() const { return movieHeight_; }
  const std::vector<String>& playlist() const { return playlist_; }
  // The shared state: the open movie (null when none) and its index.
  static plat::Movie* openMovie();
  static std::int32_t playlistIndex();

 private:
  // The open movie is the one this player opened.
  bool ownsMovie() const;
  // Moves the shared index on; false when the playlist is done.
  bool advanceIndex();
  void releaseHeldFile();
  plat::Movie* openByName(const String& name);

  Display* display_ = nullptr;
  std::int32_t movieWidth_ = 0;
  std::int32_t movieHeight_ = 0;
  std::vector<String> playlist_;
  // The file whose memory the open movie plays from, else null.
  File* heldFile_ = nullptr;
};
