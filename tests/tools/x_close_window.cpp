// Closes a window the way a window manager does: waits until a window whose
// title holds the given text is mapped, then sends it the WM_DELETE_WINDOW
// message of the WM_PROTOCOLS protocol. Only the tests use it.
//
// usage: x_close_window TITLE-TEXT [SECONDS]
// Exit code 0 once the message is sent, 1 when no such window was mapped in
// time (10 seconds by default), 2 for bad arguments or no X server.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// The first viewable window below the given one whose title holds the text,
// or 0.
Window findWindow(Display* display, Window parent, const char* text) {
  Window root = 0, up = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name != nullptr) {
      XWindowAttributes attributes;
      if (std::strstr(name, text) != nullptr && XGetWindowAttributes(display, children[i], &attributes) &&
          attributes.map_state == IsViewable)
        found = children[i];
      XFree(name);
    }
    if (found == 0) found = findWindow(display, children[i], text);
  }
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("usage: x_close_window TITLE-TEXT [SECONDS]\n", stderr);
    return 2;
  }
  const double seconds = argc == 3 ? std::atof(argv[2]) : 10.0;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("x_close_window: no X server\n", stderr);
    return 2;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  Window window = 0;
  while ((window = findWindow(display, DefaultRootWindow(display), argv[1])) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      std::fprintf(stderr, "x_close_window: no mapped window titled \"%s\"\n", argv[1]);
      XCloseDisplay(display);
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
  XCloseDisplay(display);
  std::printf("x_close_window: sent WM_DELETE_WINDOW to 0x%lx\n", static_cast<unsigned long>(window));
  return 0;
}
