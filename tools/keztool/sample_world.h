#pragma once
// What the sample data's writers that run the game's own code share: the
// data folder mounted as the only search folder, for writers that save
// through the file manager, and a World of their own while they make
// entities, the previous one put back after.

#include <filesystem>

#include "engine/file/manager/file_manager.h"
#include "game/world/world.h"

class MountedFolder {
 public:
  explicit MountedFolder(const std::filesystem::path& folder) : saved_(fileManager.searchPath()) {
    fileManager.setSearchPath((folder.string() + "/").c_str());
  }
  ~MountedFolder() { fileManager.setSearchPath(saved_); }
  MountedFolder(const MountedFolder&) = delete;
  MountedFolder& operator=(const MountedFolder&) = delete;

 private:
  String saved_;
};

class OwnWorld {
 public:
  OwnWorld() : saved_(theWorld) { theWorld = &world; }
  ~OwnWorld() {
    // The computer sides' Controllers go with their players, not as leaks.
    for (Player& player : world.players) player.reset();
    world.mapManager().clear();
    theWorld = saved_;
  }
  OwnWorld(const OwnWorld&) = delete;
  OwnWorld& operator=(const OwnWorld&) = delete;

  World world;

 private:
  World* saved_;
};
