#pragma once
// The front end's entry: the application's run hands it the window manager
// and the renderer.

class Render;
class WWindowManager;

// Makes the menu root and runs it as a modal window until it closes or the
// application quits, then deletes it.
void runMenus(WWindowManager& windowManager, Render* render);
