#pragma once
// DesktopAdService: the desktop has no advertising account to serve from, so this service loads
// nothing. Its banner view never receives an advert (shown or hidden, it shows nothing) and
// every interstitial load fails at once with an error, so no advert ever shows and nothing is
// left waiting for one.

#include "platform/AdService.h"

namespace tonvale::desktop {

class DesktopAdService : public tonvale::AdService {
  public:
    static constexpr const char* NO_ADVERTS = "no adverts on the desktop";

    void raiseEventsOnMainThread() override {}
    void initialize(std::function<void()> onInitialized) override;
    std::unique_ptr<BannerView> createBanner(const std::string& unitId, BannerSize size,
                                             BannerPosition position) override;
    void loadInterstitial(const std::string& unitId, InterstitialLoaded onLoaded) override;
};

} // namespace tonvale::desktop
