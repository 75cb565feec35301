// Acts on a window from outside, the way a window manager does. Each command
// first waits until a window whose title holds the given text is mapped.
// Only the tests use it.
//
// usage: x_window wait TITLE-TEXT [SECONDS]
//          prints the window's id ("0x...")
//        x_window resize TITLE-TEXT WIDTH HEIGHT [SECONDS]
//          prints the id, asks the X server for the new size (as dragging
//          the frame or maximising does) and waits until the window has it
//        x_window close TITLE-TEXT [SECONDS]
//          sends the WM_DELETE_WINDOW message of the WM_PROTOCOLS protocol
// Exit code 0 when done, 1 when no such window was mapped (or resized) in
// time (10 seconds by default), 2 for bad arguments or no X server.

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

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

Window waitForWindow(Display* display, const char* text, Clock::time_point deadline) {
  for (;;) {
    if (Window window = findWindow(display, DefaultRootWindow(display), text)) return window;
    if (Clock::now() > deadline) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool resize(Display* display, Window window, int width, int height, Clock::time_point deadline) {
  XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(display, False);
  for (;;) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) && attributes.width == width &&
        attributes.height == height)
      return true;
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void close(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

int usage() {
  std::fputs(
      "usage: x_window wait TITLE-TEXT [SECONDS]\n"
      "       x_window resize TITLE-TEXT WIDTH HEIGHT [SECONDS]\n"
      "       x_window close TITLE-TEXT [SECONDS]\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string command = argv[1];
  const char* title = argv[2];
  int width = 0, height = 0;
  int next = 3;
  if (command == "resize") {
    if (argc < 5) return usage();
    width = std::atoi(argv[3]);
    height = std::atoi(argv[4]);
    if (width <= 0 || height <= 0) return usage();
    next = 5;
  } else if (command != "wait" && command != "close") {
    return usage();
  }
  if (argc > next + 1) return usage();
  const double seconds = argc == next + 1 ? std::atof(argv[next]) : 10.0;
  const auto deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("x_window: no X server\n", stderr);
    return 2;
  }
  const Window window = waitForWindow(display, title, deadline);
  int code = 0;
  if (window == 0) {
    std::fprintf(stderr, "x_window: no mapped window titled \"%s\"\n", title);
    code = 1;
  } else if (command == "close") {
    close(display, window);
    std::printf("x_window: sent WM_DELETE_WINDOW to 0x%lx\n", static_cast<unsigned long>(window));
  } else {
    std::printf("0x%lx\n", static_cast<unsigned long>(window));
    std::fflush(stdout);
    if (command == "resize" && !resize(display, window, width, height, deadline)) {
      std::fprintf(stderr, "x_window: the window did not take %dx%d\n", width, height);
      code = 1;
    }
  }
  XCloseDisplay(display);
  return code;
}
