#pragma once
// BuildSettings: the values a build is made with rather than the code: the store page the rating
// dialog opens, the four advert units of the advertising account, the content server and the
// video site. A build takes them from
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
    // The content server of the song catalogue and the more-apps list (scheme and host, maybe
    // a path; no trailing '/'). Empty: the sample catalogue among the packaged resources.
    std::string serviceBaseUrl;
    std::string videoImageServer;  // the video site's picture server ("/vi/ID/0.jpg" follows)
    std::string videoShortLinkServer; // the video site's short links ("/ID" follows)
};

} // namespace tonvale
