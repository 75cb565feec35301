#include "engine/window/window.h"

WWindow::~WWindow() = default;
