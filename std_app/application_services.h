#pragma once
// The managers and objects that start-up creates and shutdown destroys, by
// their role. The program uses its global objects; tests hand an
// application stand-ins to watch the order and to make a step fail.

class Campaign;
class DisplayManager;
class EventManager;
class FileManager;
class GameCursors;
class GameData;
class ImageFormatManager;
class OptionsSeam;
class RenderManager;
class SoundManager;
class StandardApplication;
class Style;
class StyleManager;
class TimeManager;
class World;
class WWindowManager;

struct ApplicationServices {
  FileManager* fileManager = nullptr;
  OptionsSeam* options = nullptr;
  EventManager* eventManager = nullptr;
  TimeManager* timeManager = nullptr;
  DisplayManager* displayManager = nullptr;
  ImageFormatManager* imageFormatManager = nullptr;
  RenderManager* renderManager = nullptr;
  StyleManager* styleManager = nullptr;
  GameCursors* gameCursors = nullptr;
  GameData* gameData = nullptr;
  SoundManager* soundManager = nullptr;
  // Each makes a new object that the application owns.
  World* (*newWorld)() = nullptr;
  Campaign* (*newCampaign)() = nullptr;
  WWindowManager* (*newWindowManager)(StandardApplication& application, Style* style) = nullptr;

  // The program's global objects.
  static ApplicationServices program();
};

// The services of an application made without services of its own: the
// program's, unless a test program replaced some.
ApplicationServices& defaultApplicationServices();
