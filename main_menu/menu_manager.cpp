#include "main_menu/menu_manager.h"

#include "engine/display/display.h"
#include "engine/event/display_events.h"
#include "engine/event/event_callback.h"
#include "engine/event/event_manager.h"
#include "engine/event/input_events.h"
#include "engine/event/keys.h"
#include "engine/file/file_device.h"
#include "engine/file/manager/file_manager.h"
#include "engine/image/image.h"
#include "engine/math/saturating.h"
#include "engine/window/window_manager.h"
#include "game/gui/game_main.h"
#include "game/net/client.h"
#include "game/world/world.h"
#include "main_menu/sample_scene.h"
#include "platform/window/window.h"
#include "platform/window/window_presence.h"
#include "std_app/options_seam.h"
#include "std_app/std_app.h"

WMenuManager* menuRoot = nullptr;

namespace {

// The scene does not move: between frames the loop only has to look for
// input, so it rests instead of spinning.
constexpr int restMilliseconds = 15;

// The session's client as the menu root runs it: its main game window
// draws with the root's renderer, and closes after its first frame where
// nobody can see or close it.
class MenuClient : public Client {
 public:
  MenuClient(Render* render, bool closesAfterFirstFrame)
      : render_(render), closesAfterFirstFrame_(closesAfterFirstFrame) {}
  WWindow* makeGameScreen() override {
    auto* main = new WGameMain(this, this);
    main->worldView->render = render_;
    main->closesAfterFirstFrame = closesAfterFirstFrame_;
    return main;
  }

 private:
  Render* render_;
  bool closesAfterFirstFrame_;
};

}  // namespace

WMenuManager::WMenuManager(WWindowManager& windowManager, Render* render)
    : windowManager_(windowManager), render_(render) {
  // The root's windows, and its cursor, are the manager's.
  manager = &windowManager_;
  Display* display = windowManager_.display();
  // A display without a back buffer shows nothing, so nothing is there to
  // close either.
  staysOpen_ = display && display->getBackBuffer() && plat::windowsReachAPerson();
  eventManager.addListener(EventCallback(this, &WMenuManager::onKeyPress), KeyPressEvent::staticType());
  eventManager.addListener(EventCallback(this, &WMenuManager::onDisplayChange),
                           DisplayChangeEvent::staticType());
}

WMenuManager::~WMenuManager() = default;

bool WMenuManager::playSampleMission() {
  FileStat stat;
  if (render_ == nullptr) return false;
  if (!fileManager.stat(sampleMission, stat)) return false;
  MenuClient client(render_, !staysOpen_);
  client.manager = &windowManager_;
  if (Display* display = windowManager_.display())
    if (Image* back = display->getBackBuffer()) client.resize(Point(back->width(), back->height()));
  // The client's tick runs the World whatever window of the session is on
  // top.
  windowManager_.setRoot(&client);
  struct Unroot {
    WWindowManager& manager;
    ~Unroot() { manager.setRoot(nullptr); }
  } unroot{windowManager_};
  // A mission that does not start (a broken file) ends the program the
  // way any error escaping the loop does.
  client.runSinglePlayer(sampleMission);
  return true;
}

void WMenuManager::onModalTick() {
  frames_ = nextWrapped(frames_);
  Display* display = windowManager_.display();
  if (display && render_ && display->canDraw()) {
    // A scene that plays a sequence is drawn every frame.
    if (!drawn_ || (scene_ && scene_->animates())) {
      if (!scene_) {
        auto* application = dynamic_cast<StandardApplication*>(&windowManager_.application());
        // The section goes into the World's map, whose renderer is attached.
        scene_ = std::make_unique<SampleScene>(
            application ? application->services().options->currentStyle : String(),
            theWorld ? &theWorld->mapManager() : nullptr);
      }
      scene_->draw(*render_, *display);
      drawn_ = true;
    }
    cursor_.present(*display);
  }
  if (!staysOpen_) {
    close(closeCancel);
    return;
  }
  plat::Sleep(restMilliseconds);
}

void WMenuManager::onKeyPress(const KeyPressEvent& event) {
  if (event.key == keyEscape) close(closeCancel);
}

void WMenuManager::onDisplayChange(const DisplayChangeEvent& event) {
  // Delivered inside the rebuild: only note it, the next frame draws.
  if (event.display == windowManager_.display()) drawn_ = false;
}
