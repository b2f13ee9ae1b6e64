// The online catalogue against a real server on loopback: loading the pages, the search, the
// sorts, the view's visits and the song downloads, with the dialogs the user sees.
#include "FakeAdService.h"
#include "OnlineRig.h"

#include "online/WorldSong.h"
#include "shell/Admob.h"
#include "platform/scene/Button.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

using tonvale::scene::SceneObject;
using tonvale::test::pageBody;
using tonvale::test::Song;
using LHS = LoopbackHttpServer;

const std::string CHECKIN = "/marimba/checkin";
std::string page(int k) {
    return "/marimba/tablistv2/" + std::to_string(k);
}

class CatalogueTest : public tonvale::test::OnlineRig {
  protected:
    tonvale::test::FakeAdService ads;

    void SetUp() override {
        Admob::resetToLaunchValues();
        tonvale::platform().adverts = &ads;
        OnlineRig::SetUp();
    }
    void TearDown() override {
        OnlineRig::TearDown();
        Admob::resetToLaunchValues();
    }

    WorldCanvas& world() { return main->worldCanvas->requireComponent<WorldCanvas>(); }

    // A catalogue of `pages` pages; page k holds ids k*10+1 and k*10+2 named "Pk-1", "Pk-2".
    void serveCatalogue(int pages) {
        server.on(CHECKIN, {std::to_string(pages)});
        for (int k = 1; k <= pages; ++k)
            server.on(page(k), {pageBody(songsOfPage(k))});
    }
    static std::vector<Song> songsOfPage(int k) {
        const std::string p = "P" + std::to_string(k);
        return {{k * 10 + 1, p + "-1", "Author " + p}, {k * 10 + 2, p + "-2", "Author " + p}};
    }
    void openAndLoad() {
        world().show();
        settle();
    }

    std::vector<std::string> shownNames() {
        std::vector<std::string> out;
        for (const WorldSongInfo* s : world().viewList())
            out.push_back(s->n);
        return out;
    }
    std::vector<int> shownIds() {
        std::vector<int> out;
        for (const WorldSongInfo* s : world().viewList())
            out.push_back(s->i);
        return out;
    }
    std::vector<int> allIds() {
        std::vector<int> out;
        for (const WorldSongInfo* s : world().dataList())
            out.push_back(s->i);
        return out;
    }

    // ---- the dialog, as the user sees it ------------------------------------------------------
    SceneObject& dialog() { return world().PanelGeneral->gameObject(); }
    bool dialogShown() { return dialog().activeInHierarchy(); }
    static std::string textOf(SceneObject& o) {
        return o.requireComponent<tonvale::scene::Text>().text();
    }
    // Title, message and the labels of the buttons shown.
    std::vector<std::string> dialogTexts() {
        std::vector<std::string> out = {textOf(dialog().child(0).child(0)),
                                        textOf(dialog().child(1))};
        for (int b = 2; b <= 4; ++b) {
            if (dialog().child(b).activeSelf())
                out.push_back(textOf(dialog().child(b).child(0)));
        }
        return out;
    }
    const std::vector<std::string> CONNECTION_ERROR = {"Error", "Connection error. Try again!",
                                                       "Cancel"};
    const std::vector<std::string> NO_NETWORK = {
        "Error", "Network is unavailable. Please check your network connection!", "Cancel"};

    // ---- the controls ---------------------------------------------------------------------------
    tonvale::scene::InputField& searchField() {
        return world().InputFieldSearch->requireComponent<tonvale::scene::InputField>();
    }
    void search(const std::string& text) { searchField().setText(text); }
    bool cancelShown() { return world().ButtonSearchCancel->activeSelf(); }
    void pressSort(int mode) {
        world().SortView->child(mode).requireComponent<tonvale::scene::Button>().click();
    }
    std::string sortLabel() { return textOf(world().ButtonSort->child(1)); }
    std::string sortOptionLabel(int mode) { return textOf(world().SortView->child(mode).child(0)); }
    bool sortOpen() {
        return world().ButtonSort->requireComponent<tonvale::scene::Toggle>().isOn();
    }
    void press(const std::string& path) {
        main->worldCanvas->find(path).requireComponent<tonvale::scene::Button>().click();
    }
    void refresh() { press("TopBar/ButtonRefresh"); }

    // The cell showing row `row` (the list lays it out on the next frame at the latest).
    SceneObject* cellOf(int row) { return world().Scroller->cellAtDataIndex(row); }
    void tap(int row) {
        SceneObject* cell = cellOf(row);
        ASSERT_NE(cell, nullptr) << "row " << row << " has no cell";
        cell->requireComponent<tonvale::scene::Button>().click();
    }
};

// ---- loading the list
// -----------------------------------------------------------------------------

TEST_F(CatalogueTest, PagesComeFromTheCountDownToOneAndAppendInServerOrder) {
    serveCatalogue(3);
    openAndLoad();
    EXPECT_EQ(targets(), (std::vector<std::string>{CHECKIN, page(3), page(2), page(1)}));
    for (const auto& r : server.requests())
        EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(allIds(), (std::vector<int>{31, 32, 21, 22, 11, 12}));
    EXPECT_FALSE(dialogShown());
    EXPECT_FALSE(world().isFirst);
    // The list shows them in rows of WorldSong cells, names and authors from the pages.
    frame();
    ASSERT_NE(cellOf(0), nullptr);
    const WorldSong& first = cellOf(0)->requireComponent<WorldSong>();
    EXPECT_EQ(first.TextSongName->text(), "P3-1");
    EXPECT_EQ(first.TextAuthor->text(), "Author P3");
    EXPECT_EQ(world().Scroller->numberOfCells(), 6);
    EXPECT_EQ(sortLabel(), sortOptionLabel(0));
}

TEST_F(CatalogueTest, AFailedPageShowsTheErrorOnceAndTheLowerPagesStillFollow) {
    serveCatalogue(3);
    server.on(page(2), {"gone", 500});
    // Page 1 comes late, so that the error can be dismissed before it arrives.
    server.on(page(1), LHS::Reply(pageBody(songsOfPage(1))).after(std::chrono::milliseconds(300)));
    world().show();
    ASSERT_TRUE(frameUntil([&] { return dialogShown(); }));
    EXPECT_EQ(dialogTexts(), CONNECTION_ERROR);
    dialog().child(2).requireComponent<tonvale::scene::Button>().click(); // Cancel
    EXPECT_FALSE(dialogShown());
    settle();
    EXPECT_FALSE(dialogShown()); // page 1 arrived without another message
    EXPECT_EQ(allIds(), (std::vector<int>{31, 32, 11, 12}));
    EXPECT_EQ(targets(), (std::vector<std::string>{CHECKIN, page(3), page(2), page(1)}));
}

TEST_F(CatalogueTest, ACountOfZeroOrLessEmptiesTheListAndRequestsNoPage) {
    for (const std::string count : {"0", "-2", " +0\r\n"}) {
        SCOPED_TRACE("count " + count);
        serveCatalogue(1);
        if (world().isFirst)
            openAndLoad();
        else {
            refresh();
            settle();
        }
        ASSERT_EQ(allIds().size(), 2u);
        server.on(CHECKIN, {count});
        const std::size_t before = server.requests().size();
        refresh();
        settle();
        EXPECT_TRUE(allIds().empty());
        EXPECT_EQ(server.requests().size(), before + 1); // the check-in only
        EXPECT_FALSE(dialogShown());
    }
}

TEST_F(CatalogueTest, AFailedCheckInKeepsTheListTheSearchAndTheSort) {
    const std::vector<std::pair<std::string, LHS::Reply>> failures = {
        {"status 404", {"3", 404}},
        {"not a number", {"three"}},
        {"empty", {""}},
        {"a fraction", {"2.5"}},
        {"beyond 32 bits", {"4294967297"}},
        {"connection closed", LHS::Reply::hangingUp()},
        {"body cut short", LHS::Reply("12345").truncatedAt(2)},
    };
    serveCatalogue(2);
    openAndLoad();
    pressSort(1);
    search("p2");
    const std::vector<int> shown = shownIds();
    ASSERT_EQ(shown, (std::vector<int>{21, 22}));
    for (const auto& [why, reply] : failures) {
        SCOPED_TRACE(why);
        server.on(CHECKIN, reply);
        refresh();
        settle();
        EXPECT_EQ(dialogTexts(), CONNECTION_ERROR);
        EXPECT_TRUE(dialogShown());
        EXPECT_EQ(allIds(), (std::vector<int>{11, 12, 21, 22}));
        EXPECT_EQ(shownIds(), shown);
        EXPECT_EQ(searchField().text(), "p2");
        EXPECT_EQ(sortLabel(), sortOptionLabel(1));
        world().PanelGeneral->hide();
    }
}

TEST_F(CatalogueTest, AServerThatNeverAnswersEndsInTheErrorAfterTheTimeOut) {
    server.on(CHECKIN, LHS::Reply::neverAnswering());
    world().show();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(frameUntil([&] { return dialogShown(); }));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(dialogTexts(), CONNECTION_ERROR);
    // The rig's client gives up after 1.5 s.
    EXPECT_GE(waited, std::chrono::milliseconds(1400));
}

TEST_F(CatalogueTest, PageBodiesTheReaderCannotUse) {
    // A page without a result or a list adds nothing and loading goes on; a malformed one ends
    // the load with what came before it, without a message.
    struct Case {
        std::string why;
        std::string body;
        std::vector<int> ids;
        std::vector<std::string> requested;
    };
    const std::vector<Case> cases = {
        {"empty body", "", {31, 32, 11, 12}, {page(3), page(2), page(1)}},
        {"no list", R"({"songs": []})", {31, 32, 11, 12}, {page(3), page(2), page(1)}},
        {"empty list", R"({"list": []})", {31, 32, 11, 12}, {page(3), page(2), page(1)}},
        {"not JSON", "<html>busy</html>", {31, 32}, {page(3), page(2)}},
        {"list of numbers", R"({"list": [1, 2]})", {31, 32}, {page(3), page(2)}},
        {"id as text", R"({"list": [{"i": "7", "n": "x"}]})", {31, 32}, {page(3), page(2)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        serveCatalogue(3);
        server.on(page(2), {c.body});
        const std::size_t before = server.requests().size();
        if (world().isFirst)
            world().show();
        else
            refresh();
        settle();
        std::vector<std::string> pages;
        const auto all = targets();
        for (std::size_t k = before + 1; k < all.size(); ++k)
            pages.push_back(all[k]);
        EXPECT_EQ(pages, c.requested);
        EXPECT_EQ(allIds(), c.ids);
        EXPECT_FALSE(dialogShown());
    }
}

TEST_F(CatalogueTest, AbsentKeysTakeTheirDefaultsAndOtherKeysAreIgnored) {
    server.on(CHECKIN, {"1"});
    server.on(page(1), {R"({"list": [{"n": "No id"}, {"i": 5, "x": true}, {"i": 6, "a": null,
                         "n": "Six"}], "more": 1})"});
    openAndLoad();
    const auto list = world().dataList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->i, 0);
    EXPECT_EQ(list[0]->n, "No id");
    EXPECT_EQ(list[0]->a, "");
    EXPECT_EQ(list[1]->i, 5);
    EXPECT_EQ(list[1]->n, "");
    EXPECT_EQ(list[2]->n, "Six");
    EXPECT_EQ(list[2]->a, "");
}

// ---- search
// -----------------------------------------------------------------------------------------

TEST_F(CatalogueTest, SearchKeepsTheEntriesInWhichEveryKeywordOccurs) {
    server.on(CHECKIN, {"1"});
    server.on(page(1), {pageBody({{1, "Moon River", "Henry Mancini"},
                                  {2, "Blue Moon", "Rodgers"},
                                  {3, "River Flows", "Yiruma"},
                                  {4, "MOONLIGHT Sonata", "Beethoven"},
                                  {5, "Dance", "moon and river band"},
                                  {6, "\xC3\x89TUDE", "Chopin"}})}); // "ÉTUDE"
    openAndLoad();
    struct Case {
        std::string text;
        std::vector<int> ids;
    };
    const std::vector<Case> cases = {
        {"moon, river", {1, 5}},        {"  MOON  ", {1, 2, 4, 5}},
        {"River,,moon", {1, 5}},        {"yiruma", {3}}, // the author
        {"\xC3\xA9tude", {6}},                           // "étude": lower case beyond ASCII
        {"moon sonata", {4}},           {"zzz", {}},
        {" , ,  ", {1, 2, 3, 4, 5, 6}}, // no keyword: the whole list
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("search \"" + c.text + "\"");
        search(c.text);
        EXPECT_EQ(shownIds(), c.ids);
        EXPECT_TRUE(cancelShown());
        EXPECT_EQ(world().Scroller->numberOfCells(), int(c.ids.size()));
    }
    search("moon");
    press("TopBar/InputFieldSearch/ButtonSearchCancel");
    EXPECT_EQ(searchField().text(), "");
    EXPECT_FALSE(cancelShown());
    EXPECT_EQ(shownIds(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

// ---- sorts
// ------------------------------------------------------------------------------------------

TEST_F(CatalogueTest, TheFourSortsWithNamesInTheLocalesOrder) {
    server.on(CHECKIN, {"1"});
    // In code-point order "Banana" and "Zebra" would come before "apple", and "Élan" last.
    server.on(page(1), {pageBody({{3, "cherry", "x"},
                                  {10, "Zebra", "x"},
                                  {1, "apple", "y"},
                                  {7, "\xC3\x89lan", "y"},
                                  {2, "Banana", "x"}})});
    openAndLoad();
    const std::vector<std::pair<int, std::vector<int>>> orders = {
        {0, {10, 7, 3, 2, 1}},
        {1, {1, 2, 3, 7, 10}},
        {2, {1, 2, 3, 7, 10}}, // apple, Banana, cherry, Élan, Zebra
        {3, {10, 7, 3, 2, 1}},
    };
    for (const auto& [mode, ids] : orders) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        world().ButtonSort->requireComponent<tonvale::scene::Toggle>().setIsOn(true);
        pressSort(mode);
        EXPECT_EQ(allIds(), ids);
        EXPECT_EQ(sortLabel(), sortOptionLabel(mode));
        EXPECT_FALSE(sortOpen());
    }
    // The labels say what the options do.
    EXPECT_EQ(sortOptionLabel(0), "Newest");
    EXPECT_EQ(sortOptionLabel(2), "Name A-Z");
}

TEST_F(CatalogueTest, ASortDuringASearchOrdersBothListsAndClearingShowsThatOrder) {
    server.on(CHECKIN, {"1"});
    server.on(
        page(1),
        {pageBody({{1, "alpha", "x"}, {2, "beta", "y"}, {3, "gamma", "x"}, {4, "delta", "y"}})});
    openAndLoad();
    search("x");
    ASSERT_EQ(shownIds(), (std::vector<int>{1, 3}));
    pressSort(0);
    EXPECT_EQ(shownIds(), (std::vector<int>{3, 1}));
    pressSort(3); // names descending: gamma, delta, beta, alpha
    EXPECT_EQ(shownIds(), (std::vector<int>{3, 1}));
    press("TopBar/InputFieldSearch/ButtonSearchCancel");
    EXPECT_EQ(shownIds(), (std::vector<int>{3, 4, 2, 1}));
}

TEST_F(CatalogueTest, PagesArrivingAfterASortOrSearchAppendInServerOrderAndShowEverything) {
    serveCatalogue(3);
    server.on(page(2), LHS::Reply(pageBody({{25, "late b", "x"}, {24, "late a", "x"}}))
                           .after(std::chrono::milliseconds(300)));
    world().show();
    ASSERT_TRUE(frameUntil([&] { return allIds().size() == 2; }));
    pressSort(1);
    search("p3-2");
    ASSERT_EQ(shownIds(), (std::vector<int>{32}));
    settle();
    // Sorted what had arrived; the later pages follow in the server's order.
    EXPECT_EQ(allIds(), (std::vector<int>{31, 32, 25, 24, 11, 12}));
    // A page shows the whole list; the search text stays, and so does its clear button.
    EXPECT_EQ(shownIds(), allIds());
    EXPECT_FALSE(world().isFiltered());
    EXPECT_EQ(searchField().text(), "p3-2");
    EXPECT_TRUE(cancelShown());
}

// ---- visits
// -----------------------------------------------------------------------------------------

TEST_F(CatalogueTest, WithoutANetworkTheViewSaysSoAndTheNextShowingLoads) {
    serveCatalogue(1);
    network.connected = false;
    world().show();
    settle();
    EXPECT_TRUE(main->worldCanvas->activeSelf());
    EXPECT_EQ(dialogTexts(), NO_NETWORK);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(world().isFirst);
    refresh(); // Refresh without a network says the same
    EXPECT_EQ(dialogTexts(), NO_NETWORK);

    world()._on_ButtonExit_pressed();
    EXPECT_FALSE(main->worldCanvas->activeSelf());
    network.connected = true;
    world().show();
    EXPECT_FALSE(dialogShown());
    settle();
    EXPECT_EQ(allIds(), (std::vector<int>{11, 12}));
}

TEST_F(CatalogueTest, ASecondShowingSendsNoRequestAndShowsTheListAsItWasLeft) {
    serveCatalogue(2);
    openAndLoad();
    pressSort(2);
    search("p1");
    const std::size_t requests = server.requests().size();
    world().hide();
    world().show();
    settle();
    EXPECT_EQ(server.requests().size(), requests);
    EXPECT_EQ(shownIds(), (std::vector<int>{11, 12}));
    EXPECT_EQ(searchField().text(), "p1");
    EXPECT_EQ(sortLabel(), sortOptionLabel(2));
}

TEST_F(CatalogueTest, HidingDuringALoadStopsItAndOnlyRefreshLoadsAgain) {
    serveCatalogue(3);
    server.on(page(2), LHS::Reply(pageBody(songsOfPage(2))).after(std::chrono::milliseconds(400)));
    world().show();
    ASSERT_TRUE(frameUntil([&] { return allIds().size() == 2; }));
    ASSERT_TRUE(frameUntil([&] { return server.requests().size() >= 3; }));
    world().hide();
    // The abandoned transfer's connection is closed; page 1 is never asked for.
    EXPECT_TRUE(frameUntil([&] { return server.earlyCloses() >= 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    settle();
    EXPECT_EQ(server.hits(page(1)), 0u);
    EXPECT_EQ(allIds(), (std::vector<int>{31, 32}));

    world().show();
    settle();
    EXPECT_EQ(server.hits(page(1)), 0u); // not resumed
    EXPECT_EQ(server.hits(CHECKIN), 1u);
    server.on(page(2), {pageBody(songsOfPage(2))});
    refresh();
    settle();
    EXPECT_EQ(server.hits(CHECKIN), 2u);
    EXPECT_EQ(allIds(), (std::vector<int>{31, 32, 21, 22, 11, 12}));
}

TEST_F(CatalogueTest, RefreshDuringALoadStartsOverFromTheCheckIn) {
    serveCatalogue(3);
    server.on(page(2), LHS::Reply(pageBody(songsOfPage(2))).after(std::chrono::milliseconds(400)));
    world().show();
    ASSERT_TRUE(frameUntil([&] { return allIds().size() == 2; }));
    server.on(page(2), {pageBody(songsOfPage(2))});
    refresh();
    settle();
    EXPECT_EQ(server.hits(CHECKIN), 2u);
    EXPECT_EQ(allIds(), (std::vector<int>{31, 32, 21, 22, 11, 12})); // one load's worth
}

// ---- downloads
// --------------------------------------------------------------------------------------

// Song notes 55..70: the transposition range becomes 48 - 55 .. 89 - 70.
const std::vector<tonvale::test::SongNote> CATALOGUE_SONG = {{0, 55, 1}, {480, 70, 0}};
std::string catalogueSong() {
    const auto bytes = tonvale::test::songOf(CATALOGUE_SONG);
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(CatalogueTest, ATappedSongIsDownloadedAndOpenedInTheTutorial) {
    server.on(CHECKIN, {"1"});
    // A name that looks like a path is only ever shown.
    server.on(page(1), {pageBody({{7, "../../etc/passwd", "x"}, {-3, "Minus", "y"}})});
    server.on("/marimba/tab/7", {catalogueSong()});
    openAndLoad();
    frame();
    tap(0);
    settle();
    EXPECT_EQ(targets().back(), "/marimba/tab/7");
    EXPECT_FALSE(main->worldCanvas->activeSelf());
    EXPECT_EQ(main->textSong->text(), "../../etc/passwd");
    EXPECT_EQ(main->gameState, Main::TUTORIAL);
    EXPECT_EQ(transposeSlider().minValue(), -7.0f);
    EXPECT_EQ(transposeSlider().maxValue(), 19.0f);
    EXPECT_FALSE(main->panelGeneral->isShowing());
}

TEST_F(CatalogueTest, DownloadsThatGiveNoSongKeepTheCurrentOne) {
    server.on(CHECKIN, {"1"});
    server.on(page(1), {pageBody({{1, "Missing", ""}, {2, "Not a song", ""}, {3, "Huge", ""}})});
    server.on("/marimba/tab/2", {"<html>this is no MIDI file</html>"});
    server.on("/marimba/tab/3", LHS::Reply::sized(2u << 20)); // past the client's 1 MiB limit
    openAndLoad();
    frame();
    const std::string song = main->textSong->text();
    const float lowest = transposeSlider().minValue();

    // Failed downloads: the catalogue stays open with its error.
    for (int row : {0, 2}) {
        SCOPED_TRACE("row " + std::to_string(row));
        tap(row);
        settle();
        EXPECT_TRUE(main->worldCanvas->activeSelf());
        EXPECT_EQ(dialogTexts(), CONNECTION_ERROR);
        world().PanelGeneral->hide();
    }
    // A file that is no song: the controller keeps the current song and says why.
    tap(1);
    settle();
    EXPECT_TRUE(main->panelGeneral->isShowing());
    EXPECT_EQ(textOf(main->panelGeneral->gameObject().child(0).child(0)), "Song Error");
    EXPECT_EQ(main->textSong->text(), song);
    EXPECT_EQ(transposeSlider().minValue(), lowest);
}

TEST_F(CatalogueTest, OfTwoQuickTapsTheFirstDownloadToFinishIsHandedOver) {
    server.on(CHECKIN, {"1"});
    server.on(page(1), {pageBody({{1, "Slow", ""}, {2, "Quick", ""}})});
    server.on("/marimba/tab/1", LHS::Reply(catalogueSong()).after(std::chrono::milliseconds(500)));
    server.on("/marimba/tab/2", {catalogueSong()});
    openAndLoad();
    frame();
    tap(0);
    tap(1);
    ASSERT_TRUE(frameUntil([&] { return !main->worldCanvas->activeSelf(); }));
    EXPECT_EQ(main->textSong->text(), "Quick");
    // The slow one is abandoned with the view: its song never replaces the quick one.
    EXPECT_TRUE(frameUntil([&] { return server.earlyCloses() >= 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    settle();
    EXPECT_EQ(main->textSong->text(), "Quick");
}

// ---- start-up and the ways in
// -----------------------------------------------------------------------

TEST_F(CatalogueTest, StartsHiddenAndOpensFromTheWorldButtonAndTheMenu) {
    EXPECT_FALSE(main->worldCanvas->activeSelf());
    EXPECT_TRUE(server.requests().empty());
    serveCatalogue(1);
    rig.scene->find("UICanvas/ButtonWorld").requireComponent<tonvale::scene::Button>().click();
    EXPECT_TRUE(main->worldCanvas->activeSelf());
    settle();
    EXPECT_EQ(allIds(), (std::vector<int>{11, 12}));
    // The catalogue is as large as the screen, and 200 units more, like the keyboard's canvas.
    EXPECT_FLOAT_EQ(main->worldCanvas->size().y, main->ScreenHeight + 200.0f);
}

TEST_F(CatalogueTest, TheBannerShowsWhileTheCatalogueIsOpenAndFollowsTheStateAfter) {
    serveCatalogue(1);
    main->gameState = Main::FREEPLAY;
    main->updateViewForGameState();
    ASSERT_NE(ads.banner, nullptr);
    ASSERT_FALSE(ads.banner->visible);
    world().show();
    EXPECT_TRUE(ads.banner->visible);
    world()._on_ButtonExit_pressed();
    EXPECT_FALSE(ads.banner->visible); // no banner in free play
    main->gameState = Main::TUTORIAL;
    world().show();
    world().hide();
    EXPECT_TRUE(ads.banner->visible); // the tutorial keeps it
}

} // namespace
