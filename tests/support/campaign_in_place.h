#pragma once
// The test's own campaign in the game's place while it lives, the game's
// back after, also when an assertion ends the test early.

#include "campaign/campaign.h"

struct CampaignInPlace {
  Campaign campaign;
  Campaign* const saved = theCampaign;
  CampaignInPlace() { theCampaign = &campaign; }
  ~CampaignInPlace() { theCampaign = saved; }
  CampaignInPlace(const CampaignInPlace&) = delete;
  CampaignInPlace& operator=(const CampaignInPlace&) = delete;
};
