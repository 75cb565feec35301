#pragma once
// The isometric map: its tiles, sprites and objects, drawn through one
// renderer. So far only the renderer.

class Render;

class MapManager {
 public:
  MapManager() = default;
  MapManager(const MapManager&) = delete;
  MapManager& operator=(const MapManager&) = delete;
  // Releases the renderer.
  virtual ~MapManager();

  // Releases the renderer held, retains the new one (null allowed), makes
  // this map the renderer's map and has it purge its caches so that they are
  // rebuilt for this map.
  void setRender(Render* render);
  Render* render() const { return render_; }

 private:
  Render* render_ = nullptr;
};
