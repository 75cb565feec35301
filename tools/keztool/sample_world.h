#pragma once
// What the sample data's writers that run the game's own code share: the
// data folder mounted as the only search folder, for writers that save
// through the file manager, and a World of their own while they make
// entities, the previous one put back after.

#include <filesystem>
#include <vector>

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

// Every entity of the World destroyed and taken out of its table, so that
// the World's own teardown finds none left to report as a leak: the
// characters' brains and inventories, and in a network game the stacks of
// the containers, which no inventory's list holds (only a game played
// alone reads those lists).
inline void destroyEveryEntity(World& world) {
  std::vector<EntityHandle> all;
  world.getAllEntities(all);
  for (EntityHandle& handle : all)
    if (handle.isValid()) handle.get()->destroy();
  world.drainRemovalQueue();
}
