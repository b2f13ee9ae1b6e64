// The song menu: its entries, made once when the menu first opens, and what choosing each does.
#include "FakeAdService.h"
#include "KeyboardRig.h"

#include "content/TonvaleScene.h"
#include "platform/scene/Button.h"
#include "platform/scene/Signal.h"
#include "platform/scene/Text.h"
#include "platform/scene/Toggle.h"
#include "shell/Admob.h"
#include "shell/ButtonSong.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using tonvale::scene::SceneObject;
using tonvale::scene::Text;

// Opens the song menu in a built scene and clicks its entries, then reads the controller's state,
// the song name and the advert counts. The fixture replaces the advert service with a fake and the
// random source with one that logs the requested range and returns 0, so the chance of an advert
// becomes predictable. Setup finishes the pending advert loads before a test starts, and entries
// are addressed by their position in the list, from 0 for free play to 10 for the catalogue.
class SongMenuTest : public ::testing::Test {
  protected:
    tonvale::test::KeyboardRig rig;
    tonvale::test::FakeAdService ads;
    tonvale::scene::Signal<tonvale::scene::Vec2> resized;
    Main* main = nullptr;
    SceneObject* list = nullptr;
    std::vector<std::pair<int, int>> draws;

    void SetUp() override {
        // Admob's values outlive a single test, so they are reset here and again in TearDown;
        // otherwise adverts shown in one test could affect the next.
        Admob::resetToLaunchValues();
        tonvale::platform().adverts = &ads;
        tonvale::platform().random = [this](int min, int max) {
            draws.emplace_back(min, max);
            return 0;
        };
        buildTonvaleScene(*rig.scene, TonvaleSceneServices{tonvale::platform(), resized});
        main = &rig.scene->find("Main Camera").requireComponent<Main>();
        list = rig.scene->find("UICanvas").child(17).findChild("SongView")->findChild("SongList");
        rig.frame();
        // The three slots ready, so that a wanted advert shows.
        while (!ads.pending.empty())
            ads.completeLoad();
    }
    void TearDown() override { Admob::resetToLaunchValues(); }

    tonvale::scene::Toggle& menuToggle() {
        return main->toggleMenu->requireComponent<tonvale::scene::Toggle>();
    }
    void openMenu() {
        menuToggle().setIsOn(true);
        rig.frame();
    }
    void choose(int entry) {
        list->child(entry).requireComponent<tonvale::scene::Button>().click();
    }
    std::string songName() { return main->textSong->text(); }
    int advertsShown(int slot) { return ads.ads[std::size_t(slot)]->shows; }
};

TEST_F(SongMenuTest, ElevenEntriesMadeOnceWhenTheMenuFirstOpens) {
    EXPECT_EQ(list->childCount(), 0);
    openMenu();
    ASSERT_EQ(list->childCount(), 11);

    std::ifstream in(TONVALE_SOURCE_DIR "/assets/songs/titles.json");
    const auto titles = nlohmann::json::parse(in);
    std::vector<std::string> names = {"FreePlay"};
    for (const auto& t : titles)
        names.push_back(t.get<std::string>());
    names.push_back("More songs...");
    // Free play and the catalogue entry take two places, so the titles file must supply nine
    // names, and names[9] is the last of them.
    ASSERT_EQ(names.size(), 11u);
    EXPECT_EQ(names[9], "Gymnopédie No. 1\n- Satie");

    float above = list->rect().yMax();
    for (int i = 0; i < 11; ++i) {
        SceneObject& entry = list->child(i);
        EXPECT_TRUE(entry.activeInHierarchy());
        const auto& song = entry.requireComponent<ButtonSong>();
        // Entries 0 to 9 carry their own index as value, while the last one carries -1 because it
        // stands for no song.
        EXPECT_EQ(song.value, i == 10 ? -1 : i);
        EXPECT_EQ(entry.child(0).requireComponent<Text>().text(), names[std::size_t(i)]);
        // Stacked from the top of the container down, none over another, all inside it.
        const float top = entry.localPosition().y + entry.rect().yMax();
        const float bottom = entry.localPosition().y + entry.rect().yMin();
        EXPECT_LE(top, above + 0.01f) << i;
        EXPECT_GE(bottom, list->rect().yMin() - 0.01f) << i;
        above = bottom;
    }

    // A second opening must reuse the entries; building them again would give 22.
    menuToggle().setIsOn(false);
    openMenu();
    EXPECT_EQ(list->childCount(), 11);
}

TEST_F(SongMenuTest, FreePlayShowsItsNameAndHidesPlay) {
    openMenu();
    choose(0);
    EXPECT_EQ(main->gameState, Main::FREEPLAY);
    EXPECT_EQ(songName(), "FreePlay");
    EXPECT_FALSE(main->buttonPlay->activeSelf());
    EXPECT_FALSE(menuToggle().isOn());
    EXPECT_FALSE(rig.scene->find("UICanvas").child(17).activeSelf());
    // One chance in four of the slot 0 advert: the draw here wants it.
    EXPECT_EQ(draws, (std::vector<std::pair<int, int>>{{0, 4}}));
    EXPECT_EQ(advertsShown(0), 1);
}

TEST_F(SongMenuTest, MoreSongsOpensTheCatalogueAndChangesNothingElse) {
    openMenu();
    // The catalogue has to be hidden beforehand, or finding it active after the click would prove
    // nothing.
    ASSERT_FALSE(main->worldCanvas->activeSelf());
    choose(10);
    EXPECT_TRUE(main->worldCanvas->activeSelf());
    EXPECT_FALSE(menuToggle().isOn());
    EXPECT_EQ(main->gameState, Main::TUTORIAL);
    EXPECT_EQ(songName(), "Ode to Joy");
    EXPECT_TRUE(draws.empty()); // no advert
}

} // namespace
