#include "platform/desktop/DesktopAdService.h"

namespace tonvale::desktop {

namespace {

// A banner that never gets an advert: onLoaded never fires, and there is nothing to draw.
class EmptyBannerView : public tonvale::BannerView {
  public:
    void load() override {}
    void show() override {}
    void hide() override {}
    void destroy() override {}
};

} // namespace

void DesktopAdService::initialize(std::function<void()> onInitialized) {
    // Ready at once: there is nothing to start.
    if (onInitialized)
        onInitialized();
}

std::unique_ptr<BannerView> DesktopAdService::createBanner(const std::string&, BannerSize,
                                                           BannerPosition) {
    return std::make_unique<EmptyBannerView>();
}

void DesktopAdService::loadInterstitial(const std::string&, InterstitialLoaded onLoaded) {
    if (onLoaded)
        onLoaded(nullptr, NO_ADVERTS);
}

} // namespace tonvale::desktop
