#pragma once
// Admob: places the adverts of the outside advertising service (platform().adverts): one banner
// at the bottom of the screen and three interstitial slots, each with its own advert unit. It
// starts the service, loads and reloads the slots, shows and hides the banner, and shows a
// slot's advert by chance when its caller asks. Without a service nothing is ever loaded or
// shown. Main thread only; the service reports its events there too.
//
// A slot is empty (none), loading (none, a load under way), ready (an advert) or showing (the
// same advert until it is closed or fails to show, which loads the next one). A failed load
// leaves the slot empty until the next show call for it asks again.

#include "platform/AdService.h"

#include <memory>
#include <string>

class Admob {
  public:
    // The advert units of the account, from the build settings (platform().build).
    static const std::string& adBannerId();
    static const std::string& adInterstitialId();
    static const std::string& adInterstitial1Id();
    static const std::string& adInterstitial2Id();

    static inline std::unique_ptr<tonvale::BannerView> banner;
    static inline std::unique_ptr<tonvale::InterstitialAd> interstitial;
    static inline std::unique_ptr<tonvale::InterstitialAd> interstitial1;
    static inline std::unique_ptr<tonvale::InterstitialAd> interstitial2;

    // Starts the service, creates and loads the banner (hidden) and loads the three slots.
    // Once, at start-up.
    static void initAdmob();
    // Without a banner view (before initAdmob) they do nothing.
    static void showBanner();
    static void hideBanner();
    // (Re)load a slot, destroying the advert it holds.
    static void loadInterstitial();
    static void loadInterstitial1();
    static void loadInterstitial2();
    // Shows the slot's advert with probability randomNum in randomDen (1, 1: always); when the
    // slot has no advert ready it shows nothing and loads one for a later call.
    static void showInterstitial(int randomNum, int randomDen);
    static void showInterstitial1(int randomNum, int randomDen);
    static void showInterstitial2(int randomNum, int randomDen);

    // Destroys the banner and the adverts and forgets every load under way (tests, and the app
    // before its service goes).
    static void resetToLaunchValues();

  private:
    static std::unique_ptr<tonvale::InterstitialAd>& slot(int index);
    static const std::string& unit(int index);
    static void loadSlot(int index);
    static void showSlot(int index, int randomNum, int randomDen);
    static void destroySlot(int index);

    // Counts resets: a completion that arrives after one belongs to a run that has gone.
    static inline unsigned generation_ = 0;
};
