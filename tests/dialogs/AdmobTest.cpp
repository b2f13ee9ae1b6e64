// Placing adverts against a fake service: start-up, the banner, loading and reloading the three
// slots, and showing by chance. Also the desktop's service, which never delivers an advert.
#include "FakeAdService.h"

#include "platform/Platform.h"
#include "platform/Random.h"
#include "platform/desktop/DesktopAdService.h"
#include "shell/Admob.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>

namespace {

using tonvale::test::FakeAdService;

// Admob keeps its state in statics and reaches the service through the global platform, so both
// are reset before and after each test. The fake service records calls in a log and holds the
// loads in a queue, which a test completes or fails one by one, oldest first.
class AdmobTest : public ::testing::Test {
  protected:
    FakeAdService ads;
    int drawn = 0; // what the random generator gives next
    // The ranges asked for, in order, so a test can check how often the generator was used and
    // with which limits.
    std::vector<std::pair<int, int>> draws;

    void SetUp() override {
        Admob::resetToLaunchValues();
        tonvale::resetPlatform();
        tonvale::platform().adverts = &ads;
        // The unit names end in the slot's index, which lets the log show which slot asked for a
        // load.
        tonvale::platform().build = {"https://store.example/tonvale", "unit-banner", "unit-0",
                                     "unit-1", "unit-2", "", "", ""};
        // Returns the chosen number whatever the range is, so a test decides the outcome of a
        // draw. With drawn left at 0, a show call with (1, 1) wants its advert.
        tonvale::platform().random = [this](int min, int max) {
            draws.emplace_back(min, max);
            return drawn;
        };
    }
    void TearDown() override {
        // Admob lets go of its banner and adverts while the fake still exists, and the platform
        // then drops its pointer to the fake, which dies with the fixture.
        Admob::resetToLaunchValues();
        tonvale::resetPlatform();
    }
    // Starts the adverts and completes the three slots' first loads.
    std::array<std::shared_ptr<FakeAdService::AdRecord>, 3> startReady() {
        Admob::initAdmob();
        // A braced list is evaluated from left to right, and the loads were queued in slot order,
        // so element i is the advert of slot i.
        return {ads.completeLoad(), ads.completeLoad(), ads.completeLoad()};
    }
};

using Show = void (*)(int, int);
const std::array<Show, 3> SHOW = {&Admob::showInterstitial, &Admob::showInterstitial1,
                                  &Admob::showInterstitial2};
// Addresses of Admob's own pointers, in the same order as SHOW, so an index means the same slot in
// both and reading through it gives the slot's present content.
const std::array<std::unique_ptr<tonvale::InterstitialAd>*, 3> SLOT = {
    &Admob::interstitial, &Admob::interstitial1, &Admob::interstitial2};

TEST_F(AdmobTest, StartUpAsksForMainThreadEventsThenStartsTheBannerAndThreeSlots) {
    Admob::initAdmob();
    // The order matters: events must be directed to the main thread before the service is
    // initialized, and the banner is created before it is loaded.
    const std::vector<std::string> expected = {
        "main thread", "initialize", "banner create unit-banner", "banner load", "load unit-0",
        "load unit-1", "load unit-2"};
    EXPECT_EQ(ads.log, expected);
    EXPECT_EQ(ads.bannerSize, tonvale::BannerSize::ANCHORED_ADAPTIVE_LANDSCAPE_FULL_WIDTH);
    EXPECT_EQ(ads.bannerPosition, tonvale::BannerPosition::BOTTOM);
    EXPECT_EQ(Admob::banner.get(), ads.banner);
    // Nothing waits for the service to report it is ready; reporting it changes nothing.
    ads.log.clear();
    ASSERT_TRUE(ads.initialized);
    ads.initialized();
    EXPECT_TRUE(ads.log.empty());
    for (auto* slot : SLOT)
        EXPECT_EQ(*slot, nullptr); // loading
}

TEST_F(AdmobTest, TheBannerHidesWheneverItLoadsUntilTheNextShow) {
    Admob::showBanner(); // before start-up: no view, nothing happens
    Admob::hideBanner();
    EXPECT_TRUE(ads.log.empty());

    Admob::initAdmob();
    EXPECT_FALSE(ads.banner->visible);
    Admob::showBanner();
    EXPECT_TRUE(ads.banner->visible);
    // A finished load hides the banner even after showBanner, and a second load does the same, so
    // callers must show it again after each one.
    ads.bannerLoaded();
    EXPECT_FALSE(ads.banner->visible);
    ads.bannerLoaded();
    EXPECT_FALSE(ads.banner->visible);
    Admob::showBanner();
    EXPECT_TRUE(ads.banner->visible);
    Admob::hideBanner();
    EXPECT_FALSE(ads.banner->visible);
}

TEST_F(AdmobTest, ShowsByChance) {
    // The advert is wanted only for a draw below randomNum, from 0..randomDen - 1.
    struct Case {
        int num, den, draw;
        bool shown;
    };
    // With 1 in 4 only the draw 0 shows the advert. With 2 in 5 the draw 1 is below 2 and shows,
    // while 2 is not, which pins the comparison as strictly less.
    const Case cases[] = {{1, 4, 0, true}, {1, 4, 1, false}, {1, 4, 2, false}, {1, 4, 3, false},
                          {1, 3, 0, true}, {1, 3, 1, false}, {1, 3, 2, false}, {1, 1, 0, true},
                          {2, 5, 1, true}, {2, 5, 2, false}};
    for (int slot = 0; slot < 3; ++slot) {
        for (const Case& c : cases) {
            Admob::resetToLaunchValues();
            // Assigned in place, so the platform's pointer to the fake stays valid. Admob is reset
            // first and no longer holds anything from the previous round.
            ads = FakeAdService{};
            draws.clear();
            auto ready = startReady();
            drawn = c.draw;
            SHOW[std::size_t(slot)](c.num, c.den);
            // One draw per show call, no more; the ASSERT also guards the access to draws[0].
            ASSERT_EQ(draws.size(), 1u);
            EXPECT_EQ(draws[0], (std::pair<int, int>{0, c.den}));
            // All three slots are checked, so a show call that reached a neighbour's advert would
            // be caught.
            for (int s = 0; s < 3; ++s)
                EXPECT_EQ(ready[std::size_t(s)]->shows, s == slot && c.shown ? 1 : 0)
                    << "slot " << slot << " asked " << c.num << "/" << c.den << " drew " << c.draw;
            // A draw that wants no advert loads nothing either.
            EXPECT_TRUE(ads.pending.empty());
        }
    }
}

TEST_F(AdmobTest, AShownAdvertStaysUntilClosedThenTheNextLoadsAtOnce) {
    for (int slot = 0; slot < 3; ++slot) {
        Admob::resetToLaunchValues();
        ads = FakeAdService{};
        auto ready = startReady();
        // The record is shared with the test and outlives the advert, so destroyed and deleted can
        // still be read after the close.
        auto& shown = *ready[std::size_t(slot)];
        SHOW[std::size_t(slot)](1, 1);
        EXPECT_EQ(shown.shows, 1);
        // While the advert is on screen its slot still owns it; letting go earlier would delete an
        // advert in use.
        EXPECT_EQ(SLOT[std::size_t(slot)]->get(),
                  static_cast<tonvale::InterstitialAd*>(shown.live));
        ads.log.clear();
        FakeAdService::close(shown);
        EXPECT_TRUE(shown.destroyed);
        EXPECT_TRUE(shown.deleted);
        EXPECT_EQ(*SLOT[std::size_t(slot)], nullptr);
        // Closing empties the slot and asks for one load, of the same unit, without waiting for
        // another show call.
        EXPECT_EQ(ads.loads(), std::vector<std::string>{"unit-" + std::to_string(slot)});
        auto next = ads.completeLoad();
        EXPECT_EQ(SLOT[std::size_t(slot)]->get(),
                  static_cast<tonvale::InterstitialAd*>(next->live));
        SHOW[std::size_t(slot)](1, 1);
        EXPECT_EQ(next->shows, 1);
    }
}

TEST_F(AdmobTest, AnAdvertThatFailsToShowMakesWayForTheNext) {
    auto ready = startReady();
    Admob::showInterstitial1(1, 1);
    ads.log.clear();
    FakeAdService::failToShow(*ready[1]);
    EXPECT_TRUE(ready[1]->deleted);
    // A failed show is handled like a close: the advert goes and its own unit loads again.
    EXPECT_EQ(ads.loads(), std::vector<std::string>{"unit-1"});
    EXPECT_FALSE(ready[0]->destroyed); // the other slots keep theirs
    EXPECT_FALSE(ready[2]->destroyed);
}

TEST_F(AdmobTest, AShowWhileLoadingRestartsTheLoadAndShowsNothing) {
    Admob::initAdmob();
    ads.completeLoad(); // slot 0 ready; slots 1 and 2 still loading
    auto slot0 = ads.ads[0];
    ads.log.clear();
    // The queue now holds unit-1, unit-2 and unit-2 again, since the earlier request is not
    // withdrawn. That is why three completions follow.
    Admob::showInterstitial2(1, 1);
    EXPECT_EQ(ads.loads(), std::vector<std::string>{"unit-2"});
    EXPECT_FALSE(slot0->destroyed);
    EXPECT_EQ(slot0->shows, 0);
    // Both loads of slot 2 arrive: the later one is kept and the earlier one destroyed.
    ads.completeLoad(); // slot 1's
    auto first = ads.completeLoad();
    auto second = ads.completeLoad();
    EXPECT_TRUE(first->deleted);
    EXPECT_EQ(Admob::interstitial2.get(), static_cast<tonvale::InterstitialAd*>(second->live));
}

TEST_F(AdmobTest, AReadyAdvertThatCannotShowIsReplaced) {
    auto ready = startReady();
    // The slot is filled, but the advert reports that it cannot be shown, as one that has gone
    // stale might.
    ready[0]->ready = false;
    ads.log.clear();
    Admob::showInterstitial(1, 1);
    // Readiness is asked before showing: show is not called at all, and the advert is replaced by
    // a new load.
    EXPECT_EQ(ready[0]->shows, 0);
    EXPECT_TRUE(ready[0]->deleted);
    EXPECT_EQ(ads.loads(), std::vector<std::string>{"unit-0"});
}

TEST_F(AdmobTest, AFailedLoadWaitsForTheNextShowCall) {
    Admob::initAdmob();
    // The oldest load is the one that fails, so slot 0 stays empty while the next two calls fill
    // slots 1 and 2.
    ads.failLoad();
    ads.completeLoad();
    ads.completeLoad();
    EXPECT_EQ(Admob::interstitial, nullptr);
    EXPECT_TRUE(ads.pending.empty()); // no retry of its own
    ads.log.clear();
    // 1 is not below 1, so the call ends at the draw, before it looks at the empty slot.
    drawn = 1;
    Admob::showInterstitial(1, 4); // not wanted: still no load
    EXPECT_TRUE(ads.pending.empty());
    drawn = 0;
    Admob::showInterstitial(1, 4);
    EXPECT_EQ(ads.loads(), std::vector<std::string>{"unit-0"});
    // A completion that brings an error is a failure even with an advert.
    ads.pending.front().onLoaded(
        std::make_unique<FakeAdService::Ad>(std::make_shared<FakeAdService::AdRecord>()),
        "timed out");
    // The callback was called directly instead of through completeLoad, so its entry has to be
    // taken off the queue by hand.
    ads.pending.pop_front();
    EXPECT_EQ(Admob::interstitial, nullptr);
}

TEST_F(AdmobTest, NoServiceNoAdverts) {
    // Without a service each call must return without effect; the empty log shows that the fake
    // from SetUp was not reached by another way.
    tonvale::platform().adverts = nullptr;
    Admob::initAdmob();
    Admob::showBanner();
    Admob::showInterstitial(1, 1);
    EXPECT_EQ(Admob::banner, nullptr);
    EXPECT_EQ(Admob::interstitial, nullptr);
    EXPECT_TRUE(ads.log.empty());
}

TEST_F(AdmobTest, ALoadFinishingAfterAResetIsDropped) {
    Admob::initAdmob();
    Admob::resetToLaunchValues();
    // The request was still under way at the reset, and its callback arrives afterwards. The
    // advert must be deleted, not put into a slot that belongs to a fresh start.
    auto late = ads.completeLoad();
    EXPECT_TRUE(late->deleted);
    EXPECT_EQ(Admob::interstitial, nullptr);
}

TEST_F(AdmobTest, TheDesktopServiceNeverDeliversAnAdvert) {
    tonvale::desktop::DesktopAdService desktop;
    tonvale::platform().adverts = &desktop;
    Admob::initAdmob();
    // The banner view does exist here, so showBanner acts on a real object; the slots stay empty
    // because their loads bring nothing.
    ASSERT_NE(Admob::banner, nullptr);
    Admob::showBanner();
    for (Show show : SHOW)
        show(1, 1);
    for (auto* slot : SLOT)
        EXPECT_EQ(*slot, nullptr);
}

TEST(RandomRange, TheSharedGeneratorIsUniformOverTheRange) {
    // This test has no fixture, so it restores the default generator itself.
    tonvale::resetPlatform();
    std::map<int, int> counts;
    for (int i = 0; i < 40000; ++i)
        ++counts[tonvale::randomRange(0, 4)];
    // Four distinct values, the smallest 0 and the largest 3, prove that the upper limit is left
    // out.
    ASSERT_EQ(counts.size(), 4u);
    EXPECT_EQ(counts.begin()->first, 0);
    EXPECT_EQ(counts.rbegin()->first, 3);
    for (auto [value, n] : counts)
        EXPECT_NEAR(n, 10000, 600) << value; // about 6 standard deviations
    // Equal limits leave no value to draw from, and the result is the lower one.
    EXPECT_EQ(tonvale::randomRange(5, 5), 5);
}

} // namespace
