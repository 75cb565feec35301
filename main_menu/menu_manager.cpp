#include "main_menu/menu_manager.h"

#include "engine/display/display.h"
#include "engine/display/rect_list.h"
#include "engine/event/event_callback.h"
#include "engine/event/event_manager.h"
#include "engine/event/input_events.h"
#include "engine/event/keys.h"
#include "engine/image/image.h"
#include "engine/window/window_manager.h"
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

}  // namespace

WMenuManager::WMenuManager(WWindowManager& windowManager, Render* render)
    : windowManager_(windowManager), render_(render) {
  Display* display = windowManager_.display();
  // A display without a back buffer shows nothing, so nothing is there to
  // close either.
  staysOpen_ = display && display->getBackBuffer() && plat::windowsReachAPerson();
  eventManager.addListener(EventCallback(this, &WMenuManager::onKeyPress), KeyPressEvent::staticType());
}

WMenuManager::~WMenuManager() = default;

void WMenuManager::modalTick() {
  ++frames_;
  Display* display = windowManager_.display();
  if (display && render_ && display->canDraw()) {
    if (!drawn_) {
      if (!scene_) {
        auto* application = dynamic_cast<StandardApplication*>(&windowManager_.application());
        scene_ = std::make_unique<SampleScene>(application ? application->services().options->currentStyle
                                                           : String());
      }
      scene_->draw(*render_, *display);
      drawn_ = true;
    }
    if (Image* back = display->getBackBuffer()) {
      RectList whole;
      whole.addRect(Rect(0, 0, back->width(), back->height()));
      display->flush(whole, nullptr);
    }
  }
  if (!staysOpen_) {
    close();
    return;
  }
  plat::Sleep(restMilliseconds);
}

void WMenuManager::onKeyPress(const KeyPressEvent& event) {
  if (event.key == keyEscape) close();
}
