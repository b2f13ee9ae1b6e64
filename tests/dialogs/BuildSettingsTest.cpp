// The build settings: the settings file's values compiled in, each replaced by its environment
// variable when that is set and not empty.
#include "platform/desktop/BuildSettingsFile.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

using tonvale::BuildSettings;
using tonvale::desktop::BuildSettingsFile;

// Checks the build settings against the JSON settings file and the process environment, driven by
// one table that pairs a JSON key, a variable name and a pointer to the BuildSettings member. The
// fixture unsets the table's variables before and after each test, since load() takes its values
// from this process's environment and a leftover one would change a later result. A setting
// without a row in the table is neither cleared nor compared.
struct Field {
    const char* key;
    const char* environment;
    std::string BuildSettings::*field;
};
const Field FIELDS[] = {
    {"storeLink", "TONVALE_STORE_LINK", &BuildSettings::storeLink},
    {"adBannerId", "TONVALE_AD_BANNER_ID", &BuildSettings::adBannerId},
    {"adInterstitialId", "TONVALE_AD_INTERSTITIAL_ID", &BuildSettings::adInterstitialId},
    {"adInterstitial1Id", "TONVALE_AD_INTERSTITIAL1_ID", &BuildSettings::adInterstitial1Id},
    {"adInterstitial2Id", "TONVALE_AD_INTERSTITIAL2_ID", &BuildSettings::adInterstitial2Id},
};

class BuildSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear() {
        for (const Field& f : FIELDS)
            ::unsetenv(f.environment);
    }
};

TEST_F(BuildSettingsTest, DefaultsAreTheSettingsFile) {
    std::ifstream in(TONVALE_BUILD_SETTINGS_FILE);
    ASSERT_TRUE(in) << TONVALE_BUILD_SETTINGS_FILE;
    const nlohmann::json file = nlohmann::json::parse(in);
    const BuildSettings defaults = BuildSettingsFile::defaults();
    const BuildSettings loaded = BuildSettingsFile::load();
    // at() throws when the file lacks the key, so a missing setting fails the test instead of
    // comparing as an empty string.
    for (const Field& f : FIELDS) {
        EXPECT_EQ(defaults.*f.field, file.at(f.key).get<std::string>()) << f.key;
        EXPECT_EQ(loaded.*f.field, defaults.*f.field) << f.key;
    }
    // The store link is a web link: the only kind the rating dialog's browser opens.
    EXPECT_EQ(defaults.storeLink.rfind("https://", 0), 0u) << defaults.storeLink;
}

TEST_F(BuildSettingsTest, EachEnvironmentVariableReplacesItsSettingOnly) {
    const BuildSettings defaults = BuildSettingsFile::defaults();
    for (const Field& f : FIELDS) {
        ::setenv(f.environment, "replaced", 1);
        const BuildSettings loaded = BuildSettingsFile::load();
        // Rows are compared by address, so just the row whose variable is set expects "replaced":
        // with TONVALE_STORE_LINK set, storeLink changes and the other four settings must still
        // equal their defaults.
        for (const Field& g : FIELDS)
            EXPECT_EQ(loaded.*g.field, &g == &f ? "replaced" : defaults.*g.field)
                << f.environment << " set, " << g.key << " read";
        ::setenv(f.environment, "", 1); // empty: the default stays
        EXPECT_EQ(BuildSettingsFile::load().*f.field, defaults.*f.field) << f.environment;
        ::unsetenv(f.environment);
    }
}

} // namespace
