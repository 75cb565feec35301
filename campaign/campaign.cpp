#include "campaign/campaign.h"

Campaign* theCampaign = nullptr;

Campaign::~Campaign() = default;
