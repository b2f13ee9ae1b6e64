#pragma once
// BuildSettings: the values a build is made with rather than the code: the store page the rating
// dialog opens and the four advert units of the advertising account. A build takes them from
// its settings file (config/build-settings.json unless TONVALE_BUILD_SETTINGS names another);
// each can be replaced at run time by its environment variable (see desktop/BuildSettingsFile).

#include <string>

namespace tonvale {

struct BuildSettings {
    std::string storeLink;         // the app's page in the store: an http(s) link
    std::string adBannerId;        // advert unit of the banner
    std::string adInterstitialId;  // advert unit of interstitial slot 0
    std::string adInterstitial1Id; // slot 1
    std::string adInterstitial2Id; // slot 2
};

} // namespace tonvale
