#pragma once
// BuildSettingsFile: the build settings this program was built with (its settings file, compiled
// in), each replaced by its environment variable when that is set and not empty:
//
//   storeLink          TONVALE_STORE_LINK
//   adBannerId         TONVALE_AD_BANNER_ID
//   adInterstitialId   TONVALE_AD_INTERSTITIAL_ID
//   adInterstitial1Id  TONVALE_AD_INTERSTITIAL1_ID
//   adInterstitial2Id  TONVALE_AD_INTERSTITIAL2_ID

#include "platform/BuildSettings.h"

namespace tonvale::desktop {

struct BuildSettingsFile {
    // The values of the settings file, without the environment.
    static tonvale::BuildSettings defaults();
    // The values in force for this run.
    static tonvale::BuildSettings load();
};

} // namespace tonvale::desktop
