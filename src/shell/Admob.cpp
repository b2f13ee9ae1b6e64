#include "shell/Admob.h"

#include "platform/Platform.h"
#include "platform/Random.h"

using tonvale::AdService;
using tonvale::InterstitialAd;

namespace {
AdService* service() {
    return tonvale::platform().adverts;
}
} // namespace

const std::string& Admob::adBannerId() {
    return tonvale::platform().build.adBannerId;
}
const std::string& Admob::adInterstitialId() {
    return tonvale::platform().build.adInterstitialId;
}
const std::string& Admob::adInterstitial1Id() {
    return tonvale::platform().build.adInterstitial1Id;
}
const std::string& Admob::adInterstitial2Id() {
    return tonvale::platform().build.adInterstitial2Id;
}

std::unique_ptr<InterstitialAd>& Admob::slot(int index) {
    return index == 0 ? interstitial : index == 1 ? interstitial1 : interstitial2;
}

const std::string& Admob::unit(int index) {
    return index == 0 ? adInterstitialId() : index == 1 ? adInterstitial1Id() : adInterstitial2Id();
}

// ---- start-up ---------------------------------------------------------------------------------

void Admob::initAdmob() {
    AdService* ads = service();
    if (!ads)
        return;
    ads->raiseEventsOnMainThread();
    // Nothing waits for the service to be ready: it queues what is asked of it before then.
    ads->initialize([] {});

    if (banner) // started before: the old view must not stay on screen beside the new one
        banner->destroy();
    banner =
        ads->createBanner(adBannerId(), tonvale::BannerSize::ANCHORED_ADAPTIVE_LANDSCAPE_FULL_WIDTH,
                          tonvale::BannerPosition::BOTTOM);
    if (banner) {
        // A freshly loaded banner would pop up over whatever screen is open; it waits hidden
        // for the next showBanner, which the screens that want it call.
        banner->onLoaded = [] {
            if (banner)
                banner->hide();
        };
        banner->load();
    }

    loadInterstitial();
    loadInterstitial1();
    loadInterstitial2();
}

// ---- banner -----------------------------------------------------------------------------------

void Admob::showBanner() {
    if (banner)
        banner->show();
}

void Admob::hideBanner() {
    if (banner)
        banner->hide();
}

// ---- interstitials ----------------------------------------------------------------------------

void Admob::loadInterstitial() {
    loadSlot(0);
}
void Admob::loadInterstitial1() {
    loadSlot(1);
}
void Admob::loadInterstitial2() {
    loadSlot(2);
}

void Admob::showInterstitial(int randomNum, int randomDen) {
    showSlot(0, randomNum, randomDen);
}
void Admob::showInterstitial1(int randomNum, int randomDen) {
    showSlot(1, randomNum, randomDen);
}
void Admob::showInterstitial2(int randomNum, int randomDen) {
    showSlot(2, randomNum, randomDen);
}

void Admob::destroySlot(int index) {
    if (std::unique_ptr<InterstitialAd>& ad = slot(index)) {
        ad->destroy();
        ad.reset();
    }
}

void Admob::loadSlot(int index) {
    AdService* ads = service();
    if (!ads)
        return;
    destroySlot(index);
    const unsigned generation = generation_;
    ads->loadInterstitial(unit(index), [index, generation](std::unique_ptr<InterstitialAd> ad,
                                                           const std::string& error) {
        // A failed load is not retried here: the next show call for the slot asks again.
        if (generation != generation_ || !ad || !error.empty())
            return;
        // Two loads may overlap (a show call restarts a load still under way): the advert that
        // arrives last is the one kept.
        destroySlot(index);
        ad->onFullScreenContentClosed = [index] { loadSlot(index); };
        ad->onFullScreenContentFailed = [index] { loadSlot(index); };
        slot(index) = std::move(ad);
    });
}

void Admob::showSlot(int index, int randomNum, int randomDen) {
    const int r = tonvale::randomRange(0, randomDen);
    if (r > randomNum - 1)
        return;
    // The slot keeps a shown advert until it is closed or fails to show; either loads the next.
    if (InterstitialAd* ad = slot(index).get(); ad && ad->canShowAd()) {
        ad->show();
        return;
    }
    loadSlot(index);
}

void Admob::resetToLaunchValues() {
    ++generation_;
    if (banner) {
        banner->destroy();
        banner.reset();
    }
    for (int i = 0; i < 3; ++i)
        destroySlot(i);
}
