#pragma once
// The one campaign object: the world map, the core missions, the party and
// the campaign clock. Start-up makes it right after the World, shutdown
// destroys it last. So far it has no state.

class Campaign {
 public:
  Campaign() = default;
  Campaign(const Campaign&) = delete;
  Campaign& operator=(const Campaign&) = delete;
  virtual ~Campaign();

  // Frees the campaign's contents before the object goes.
  virtual void destroy() {}
};

// The campaign object, or null before start-up and after shutdown.
extern Campaign* theCampaign;
