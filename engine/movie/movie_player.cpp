#include "engine/movie/movie_player.h"

#include <algorithm>

#include "engine/display/display.h"
#include "engine/file/file.h"
#include "engine/file/file_device.h"
#include "engine/file/manager/file_manager.h"
#include "engine/file/ram_file.h"
#include "engine/image/image.h"
#include "engine/movie/copy_string_range.h"
#include "engine/report/error_record.h"
#include "engine/sound/sound_manager.h"
#include "platform/movie/movie_system.h"

namespace {

// Shared by every player: only one movie plays at a time.
plat::Movie* movie = nullptr;
std::int32_t movieIndex = 0;
const MoviePlayer* movieOwner = nullptr;

// Movie files beyond this are not read whole into memory.
constexpr std::int32_t kMaxReadBytes = 0x40000000;

bool copyLayout(const PixelFormat& format, std::uint32_t& layout) {
  if (format.bitsPerPixel == 32 && format.redMask == 0x00FF0000 && format.greenMask == 0x0000FF00 &&
      format.blueMask == 0x000000FF) {
    layout = plat::movieCopy::rgb32;
    return true;
  }
  if (format.bitsPerPixel == 16 && format.redMask == 0x7C00 && format.greenMask == 0x03E0 &&
      format.blueMask == 0x001F) {
    layout = plat::movieCopy::rgb555;
    return true;
  }
  if (format.bitsPerPixel == 16 && format.redMask == 0xF800 && format.greenMask == 0x07E0 &&
      format.blueMask == 0x001F) {
    layout = plat::movieCopy::rgb565;
    return true;
  }
  return false;
}

// The whole of a file that has no memory of its own (a compressed archive
// entry), or nothing when it cannot be read.
std::vector<std::uint8_t> readWhole(File* file) {
  std::vector<std::uint8_t> bytes;
  std::int32_t size = file->size();
  if (size <= 0 || size > kMaxReadBytes || file->seek(0) < 0) return bytes;
  if (readInSteps(*file, size, bytes) < 0) bytes.clear();
  return bytes;
}

}  // namespace

MoviePlayer::~MoviePlayer() { close(); }

plat::Movie* MoviePlayer::openMovie() { return movie; }
std::int32_t MoviePlayer::playlistIndex() { return movieIndex; }

bool MoviePlayer::advanceIndex() {
  // The index stops one past the last entry: the playlist is done.
  if (movieIndex >= 0 && static_cast<std::size_t>(movieIndex) < playlist_.size()) ++movieIndex;
  return movieIndex >= 0 && static_cast<std::size_t>(movieIndex) < playlist_.size();
}

void MoviePlayer::releaseHeldFile() {
  if (heldFile_) heldFile_->release();
  heldFile_ = nullptr;
}

bool MoviePlayer::start(Display* display, const std::vector<String>& names) {
  // A movie left open by an earlier start is closed rather than forgotten.
  if (movie) plat::closeMovie(movie);
  movie = nullptr;
  movieIndex = 0;
  movieOwner = nullptr;
  if (names.empty()) return false;
  playlist_.resize(names.size());
  copyStringRange(names.begin(), names.end(), playlist_.begin());
  display_ = display;
  plat::setMovieSoundSystem(soundManager.getDigitalDriver());
  openFile(0);
  if (!movie) return false;
  soundManager.stopAll();
  return true;
}

plat::Movie* MoviePlayer::openByName(const String& name) {
  // Names come from data: one that climbs out of the data folders, names a
  // drive or holds control characters is never looked up.
  if (!FileManager::isSafeRelativePath(name)) return nullptr;
  File* file = fileManager.open(name, fileMode::read | fileMode::mapped);
  if (!file) return nullptr;
  if (auto* ram = dynamic_cast<RamFile*>(file)) {
    if (!ram->data() || ram->size() <= 0) {
      file->release();
      return nullptr;
    }
    heldFile_ = ram;
    return plat::openMovieFromMemory(ram->data(), static_cast<std::size_t>(ram->size()));
  }
  // A loose file that could not be mapped is read by the movie library from
  // where the file manager found it; anything else is read into memory.
  String path;
  FileDevice* device = fileManager.findDevice(name);
  if (device && device->fullPath(name, path, true)) {
    file->release();
    return plat::openMovieFile(path.text());
  }
  std::vector<std::uint8_t> bytes = readWhole(file);
  file->release();
  if (bytes.empty()) return nullptr;
  return plat::openMovieFromBytes(std::move(bytes));
}

void MoviePlayer::openFile(std::int32_t index) {
  // Only one movie is open at a time: one still open, whoever opened it, is
  // closed rather than forgotten with its memory and its sound. From here
  // the movie is this player's, so that a failure below closes it all.
  if (movie) plat::closeMovie(movie);
  movie = nullptr;
  movieOwner = this;
  releaseHeldFile();
  plat::Movie* opened = nullptr;
  if (index >= 0 && static_cast<std::size_t>(index) < playlist_.size()) {
    movieIndex = index;
    opened = openByName(playlist_[static_cast<std::size_t>(index)]);
  }
  if (!opened) {
    reportWarning("movie_player", __LINE__, "Couldn't open bink file");
    close();
    return;
  }
  movie = opened;
  movieOwner = this;
  plat::MovieSummary summary;
  plat::getMovieSummary(movie, summary);
  movieWidth_ = summary.width;
  movieHeight_ = summary.height;
}

void MoviePlayer::drawFrame(RectList& invalidated) {
  if (!ownsMovie()) return;
  if (plat::movieWait(movie)) return;
  plat::doMovieFrame(movie);
  Image* image = display_ ? display_->getBackBuffer() : nullptr;
  if (!image || !image->beginPixelAccess()) {
    reportWarning("movie_player", __LINE__, "Movie Player could not lock display");
    close();
    return;
  }
  std::uint32_t layout = 0;
  if (!copyLayout(image->pixelFormat(), layout)) {
    reportWarning("movie_player", __LINE__, "invalid surface");
    image->endPixelAccess();
    close();
    return;
  }
  // Centred; a movie larger than the buffer gets negative offsets and is cut
  // to the buffer by the copy.
  const std::int32_t x = (image->width() - movieWidth_) / 2;
  const std::int32_t y = (image->height() - movieHeight_) / 2;
  plat::copyMovieToBuffer(movie, image->pixels(), image->pitch(), image->width(), image->height(), x, y, layout);
  image->endPixelAccess();

  std::vector<plat::MovieRect> rects;
  plat::movieChangedRects(movie, rects);
  RectList changed;
  for (const plat::MovieRect& r : rects) {
    changed.addRect(Rect(x + r.left, y + r.top, x + r.left + r.width, y + r.top + r.height));
  }
  changed.clipTo(image->bounds());
  invalidated.addList(changed);

  if (plat::movieCurrentFrame(movie) == plat::movieFrameCount(movie)) {
    if (!advanceIndex()) return;
    plat::closeMovie(movie);
    movie = nullptr;
    openFile(movieIndex);
  } else {
    plat::movieNextFrame(movie);
  }
}

void MoviePlayer::nextFile() {
  if (!ownsMovie() || !advanceIndex()) return;
  plat::closeMovie(movie);
  movie = nullptr;
  openFile(movieIndex);
}

bool MoviePlayer::isFinished() const {
  // A movie another player started in the meantime is not this one's to play.
  if (!ownsMovie()) return true;
  if (plat::movieCurrentFrame(movie) == plat::movieFrameCount(movie)) return true;
  return movieIndex < 0 || static_cast<std::size_t>(movieIndex) >= playlist_.size();
}

void MoviePlayer::close() {
  // The shared movie may since have been started by another player, which
  // still plays it: only the player that opened it closes it.
  if (movieOwner == this) {
    plat::closeMovie(movie);
    movie = nullptr;
    movieOwner = nullptr;
    movieIndex = 0;
  }
  releaseHeldFile();
}

void MoviePlayer::pause(bool flag) {
  if (ownsMovie()) plat::pauseMovie(movie, flag);
}

bool MoviePlayer::ownsMovie() const { return movie != nullptr && movieOwner == this; }
