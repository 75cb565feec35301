#include "tests/std_app/fake_services.h"

#include "engine/image/image16.h"
#include "engine/image/image32.h"
#include "engine/render/software/software_render.h"
#include "engine/report/debug_log.h"
#include "main/startup_flags.h"
#include "std_app/std_app.h"

namespace fakes {

std::vector<std::string>& trace() {
  static std::vector<std::string> entries;
  return entries;
}

void note(const std::string& entry) { trace().push_back(entry); }

std::vector<std::string> entriesWith(const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& entry : trace()) {
    // An entry shorter than the prefix compares unequal, and an empty prefix matches every entry.
    if (entry.compare(0, prefix.size(), prefix) == 0) out.push_back(entry);
  }
  return out;
}

std::int32_t TraceLog::write(const void* buffer, std::int32_t count) {
  // A negative count must stop here: cast to size_t below, it would become a huge length.
  if (count <= 0) return 0;
  note("log: " + std::string(static_cast<const char*>(buffer), static_cast<std::size_t>(count)));
  return count;
}

Image* makeImage(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel) {
  // Any depth other than 16, 0 included, gives a 32-bit image.
  if (bitsPerPixel == 16) return Image16::create(Point(width, height), PixelFormat::rgb565());
  return Image32::create(Point(width, height));
}

bool DisplayFake::setMode(std::int32_t width, std::int32_t height, std::int32_t depth) {
  note("display.setMode " + std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth));
  // The hook runs before the outer call resizes anything, so a nested setMode finishes first and
  // the outer size wins. A nested call runs the hook again, so the hook has to limit itself.
  if (duringSetMode) duringSetMode();
  if (!accepts(width, height, depth)) return false;
  if (backBuffer) {
    auto* old = static_cast<Image*>(backBuffer.get());
    // Depth 0 keeps the depth of the present picture: 800x600x0 over a 16-bit image makes a 16-bit
    // one. The old image is read before reset lets go of it.
    backBuffer.reset(makeImage(width, height, depth == 0 ? old->pixelFormat().bitsPerPixel : depth));
  }
  return true;
}

bool DisplayManagerFake::create() {
  note(std::string("displayManager.create created=") + (created ? "1" : "0"));
  return result;
}

Display* DisplayManagerFake::createDisplay(const String& name) {
  note("displayManager.createDisplay '" + std::string(name.text()) + "'");
  if (!display) return nullptr;
  display->retain();
  return static_cast<Display*>(display.get());
}

bool RenderManagerFake::create() {
  note(std::string("renderManager.create created=") + (created ? "1" : "0"));
  return result;
}

Render* RenderManagerFake::createRender(Display* display, bool preferHardware) {
  note(std::string("renderManager.createRender display=") + (display ? "1" : "0") +
       " hardware=" + (preferHardware ? "1" : "0"));
  if (makesRender && makesSoftware && display) return new SoftwareRender(display, nullptr);
  return makesRender ? new RenderFake : nullptr;
}

bool StyleManagerFake::create() {
  note(std::string("styleManager.create created=") + (created ? "1" : "0"));
  return result;
}

bool StyleManagerFake::loadStyle(const String& path) {
  note("styleManager.loadStyle " + std::string(path.text()));
  if (!loadResult) return false;
  auto* style = new Style;
  addStyle(style);
  // Gives up the reference from new; the style lives on through the manager's.
  style->release();
  return true;
}

String OptionsFake::languageText(const String& key) {
  note("options.languageText " + std::string(key.text()));
  return String("text of ") + key;
}

// Being static, the hook can be set before the factory has made a window manager, and it outlives
// each one, so FakeServices clears it at both ends.
std::function<void()> WindowManagerFake::onTick;

WindowManagerFake::WindowManagerFake(Application& application, Style* style) : WWindowManager(application, style) {
  note(std::string("windowManager.new style=") + (style ? "1" : "0"));
}

WindowManagerFake::~WindowManagerFake() { note("windowManager.delete"); }

void WindowManagerFake::openDisplay(Display* display) {
  note(std::string("windowManager.openDisplay ") + (display ? "1" : "0"));
  WWindowManager::openDisplay(display);
}

void WindowManagerFake::setCursorMode(const String& mode) {
  note("windowManager.setCursorMode " + std::string(mode.text()));
  WWindowManager::setCursorMode(mode);
}

void WindowManagerFake::tick() {
  note("windowManager.tick");
  WWindowManager::tick();
  if (onTick) onTick();
}

void WindowManagerFake::resizeRoot(std::int32_t width, std::int32_t height) {
  note("windowManager.resizeRoot " + std::to_string(width) + "x" + std::to_string(height));
  WWindowManager::resizeRoot(width, height);
}

FakeServices::FakeServices() {
  trace().clear();
  WindowManagerFake::onTick = nullptr;
  resetStartupFlags();
  displayManager.display.reset(new DisplayFake);
  savedLog_ = DebugLog::stream();
  // The extra reference keeps the earlier stream alive while the trace log replaces it, so the
  // destructor can put it back.
  if (savedLog_) savedLog_->retain();
  auto* log = new TraceLog;
  DebugLog::setStream(log);
  log->release();
}

FakeServices::~FakeServices() {
  // Reinstalled before the saved reference is released; the other way round the stream could be
  // gone already.
  DebugLog::setStream(savedLog_);
  if (savedLog_) savedLog_->release();
  resetStartupFlags();
  WindowManagerFake::onTick = nullptr;
  titleText = noticeText = buildDateText = versionText = String();
}

ApplicationServices FakeServices::services() const {
  ApplicationServices s;
  // The pointers are borrowed from this object, while the objects made by the factories below
  // belong to whoever calls them.
  auto* self = const_cast<FakeServices*>(this);
  s.fileManager = &self->fileManager;
  s.options = &self->options;
  s.eventManager = &self->eventManager;
  s.timeManager = &self->timeManager;
  s.displayManager = &self->displayManager;
  s.imageFormatManager = &self->imageFormatManager;
  s.renderManager = &self->renderManager;
  s.styleManager = &self->styleManager;
  s.gameCursors = &self->gameCursors;
  s.gameData = &self->gameData;
  s.soundManager = &self->soundManager;
  s.newWorld = []() -> World* { return new WorldFake; };
  s.newCampaign = []() -> Campaign* { return new CampaignFake; };
  s.newWindowManager = [](StandardApplication& application, Style* style) -> WWindowManager* {
    return new WindowManagerFake(application, style);
  };
  return s;
}

}  // namespace fakes
