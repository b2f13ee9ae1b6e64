#include "platform/desktop/BuildSettingsFile.h"

#include <cstdlib>

namespace tonvale::desktop {

namespace {

struct Entry {
    const char* environment;
    std::string tonvale::BuildSettings::*field;
};

// The environment variable of each setting; the build fills in the defaults in the same order.
const Entry ENTRIES[] = {
    {"TONVALE_STORE_LINK", &tonvale::BuildSettings::storeLink},
    {"TONVALE_AD_BANNER_ID", &tonvale::BuildSettings::adBannerId},
    {"TONVALE_AD_INTERSTITIAL_ID", &tonvale::BuildSettings::adInterstitialId},
    {"TONVALE_AD_INTERSTITIAL1_ID", &tonvale::BuildSettings::adInterstitial1Id},
    {"TONVALE_AD_INTERSTITIAL2_ID", &tonvale::BuildSettings::adInterstitial2Id},
    {"TONVALE_SERVICE_URL", &tonvale::BuildSettings::serviceBaseUrl},
    {"TONVALE_VIDEO_IMAGE_SERVER", &tonvale::BuildSettings::videoImageServer},
    {"TONVALE_VIDEO_LINK_SERVER", &tonvale::BuildSettings::videoShortLinkServer},
};

} // namespace

tonvale::BuildSettings BuildSettingsFile::defaults() {
    // Written by the build from the settings file, one raw string literal per field.
    return tonvale::BuildSettings{
#include "BuildSettingsDefaults.inc"
    };
}

tonvale::BuildSettings BuildSettingsFile::load() {
    tonvale::BuildSettings settings = defaults();
    for (const Entry& e : ENTRIES) {
        if (const char* value = std::getenv(e.environment); value && *value)
            settings.*e.field = value;
    }
    return settings;
}

} // namespace tonvale::desktop
