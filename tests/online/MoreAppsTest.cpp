// The more-apps panel against a real server on loopback: the list, the entries' pictures, the
// showings that fetch and those that do not, and the two links of an entry.
#include "OnlineRig.h"

#include "online/OtherAppInfo.h"
#include "platform/scene/Button.h"
#include "platform/scene/Image.h"

#include <gtest/gtest.h>

namespace {

using tonvale::scene::SceneObject;
using LHS = LoopbackHttpServer;

// Path of the app list, on which tests set replies and count hits. Calling `server.on` for it
// again replaces the reply, so one test can make successive showings see different lists.
const std::string LIST = "/marimba/moreapp/android";

// A 3 x 2 opaque red PNG, written by Python's zlib and struct.
const std::string PNG_3X2(
    "\x89\x50\x4E\x47\x0D\x0A\x1A\x0A\x00\x00\x00\x0D\x49\x48\x44\x52\x00\x00\x00\x03\x00\x00"
    "\x00\x02\x08\x06\x00\x00\x00\x9D\x74\x66\x1A\x00\x00\x00\x11\x49\x44\x41\x54\x78\x9C\x63"
    "\xF8\xCF\xC0\xF0\x1F\x86\x19\x90\x39\x00\x9B\x7E\x0B\xF5\x72\xB0\xB9\x3C\x00\x00\x00\x00"
    "\x49\x45\x4E\x44\xAE\x42\x60\x82",
    74);

// One app as the tests describe it; `listBody` writes the four fields under the same names as JSON
// keys. `icon` is a full URL, while `video` is a bare id from which the panel builds both the
// thumbnail path and the preview link.
struct App {
    std::string name, icon, video, link;
};

// Fixture that reaches the panel through the scene and drives it by its buttons. A typical test
// sets replies with `threeApps` and `listBody`, calls `showPanel`, then reads the result through
// `entries` and the per-entry helpers.
class MoreAppsTest : public tonvale::test::OnlineRig {
  protected:
    // Found by position, so reordering the children of `UICanvas` breaks this lookup, as it does
    // the `child(17)` used to reach the menu button.
    SceneObject& panelObject() { return rig.scene->find("UICanvas").child(19); }
    PanelMoreApp& panel() { return panelObject().requireComponent<PanelMoreApp>(); }
    SceneObject& container() { return panel().listContainer(); }

    std::string listBody(const std::vector<App>& apps) {
        // Starting from an explicit array matters for an empty `apps`: the body is then
        // `{"list":[]}`, where a default JSON value would give `null`.
        nlohmann::json list = nlohmann::json::array();
        for (const App& a : apps)
            list.push_back(
                {{"name", a.name}, {"icon", a.icon}, {"video", a.video}, {"link", a.link}});
        return nlohmann::json{{"list", list}}.dump();
    }
    // Three apps, each with its icon and thumbnail served.
    std::vector<App> threeApps() {
        std::vector<App> apps = {
            {"Drum Pad", server.url("/icons/drum.png"), "vidDrum", "https://apps.example/drum"},
            {"Harp", server.url("/icons/harp.png"), "vidHarp", "https://apps.example/harp"},
            {"Ocarina", server.url("/icons/ocarina.png"), "vidOca",
             "https://apps.example/ocarina"}};
        for (const App& a : apps) {
            // The server takes paths, not URLs, so the base is cut off: base + `/icons/drum.png`
            // is registered as `/icons/drum.png`.
            server.on(a.icon.substr(server.baseUrl().size()), {PNG_3X2});
            // The list carries no thumbnail address; the panel derives this path from the video
            // id, so `vidDrum` is expected at `/img/vi/vidDrum/0.jpg`.
            server.on("/img/vi/" + a.video + "/0.jpg", {PNG_3X2});
        }
        return apps;
    }

    // Opens the panel as the menu's "More apps" does, and lets the downloads finish.
    void showPanel() {
        main->toggleMenu->requireComponent<tonvale::scene::Toggle>().setIsOn(true);
        frame();
        rig.scene->find("UICanvas")
            .child(17)
            .find("ButtonMoreApps")
            .requireComponent<tonvale::scene::Button>()
            .click();
        settle();
    }
    void hidePanel() {
        // Only clicks; no frame is run here, so a caller that needs the effects of later frames
        // must run them itself.
        panelObject().find("ButtonClose").requireComponent<tonvale::scene::Button>().click();
    }

    // The live entries (destroyed ones go at the end of the frame).
    std::vector<SceneObject*> entries() {
        std::vector<SceneObject*> out;
        for (int k = 0; k < container().childCount(); ++k) {
            // A destroyed child still counts in `childCount` until its frame ends, so it is
            // skipped here.
            if (!container().child(k).isDestroyed())
                out.push_back(&container().child(k));
        }
        return out;
    }
    // These three helpers rely on the entry template's layout: child 0 is the icon with the name
    // text as its first child, and the thumbnail is the first child of child 1.
    static std::string nameOf(SceneObject& e) {
        return e.child(0).child(0).requireComponent<tonvale::scene::Text>().text();
    }
    static tonvale::scene::Image& icon(SceneObject& e) {
        return e.child(0).requireComponent<tonvale::scene::Image>();
    }
    static tonvale::scene::Image& thumbnail(SceneObject& e) {
        return e.child(1).child(0).requireComponent<tonvale::scene::Image>();
    }
    // The decoded picture a key names, as the renderer would draw it.
    std::pair<int, int> pictureSize(const std::string& key) {
        // A key without a decoded picture gives 0 x 0, so a missing download fails the comparison
        // with 3 x 2 instead of dereferencing null.
        auto p = pictures.peek(key);
        return p ? std::pair{p->width, p->height} : std::pair{0, 0};
    }
};

TEST_F(MoreAppsTest, ThreeAppsGiveThreeEntriesInOrderWithTheirPictures) {
    const auto apps = threeApps();
    server.on(LIST, {listBody(apps)});
    ASSERT_FALSE(panelObject().activeSelf());
    EXPECT_TRUE(server.requests().empty()); // nothing is fetched before the panel is shown
    showPanel();
    ASSERT_TRUE(panelObject().activeInHierarchy());
    const auto shown = entries();
    // Must stop the test on failure, since the loop below indexes three entries.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_TRUE(panel().isLoaded);
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(apps[k].name);
        SceneObject& e = *shown[k];
        EXPECT_EQ(nameOf(e), apps[k].name);
        const auto& info = e.requireComponent<OtherAppInfo>();
        EXPECT_EQ(info.VideoId, apps[k].video);
        EXPECT_EQ(info.AppLink, apps[k].link);
        EXPECT_EQ(pictureSize(icon(e).imageKey()), (std::pair{3, 2}));
        EXPECT_EQ(pictureSize(thumbnail(e).imageKey()), (std::pair{3, 2}));
        // White replaces the template's tint once a picture has arrived; the failed-icon test
        // checks that the tint otherwise stays.
        EXPECT_EQ(icon(e).color(), (tonvale::scene::Color{1, 1, 1, 1}));
        EXPECT_EQ(thumbnail(e).color(), (tonvale::scene::Color{1, 1, 1, 1}));
        EXPECT_EQ(server.hits("/img/vi/" + apps[k].video + "/0.jpg"), 1u);
    }
    // Stacked top to bottom in list order.
    EXPECT_GT(shown[0]->worldPosition().y, shown[1]->worldPosition().y);
    EXPECT_GT(shown[1]->worldPosition().y, shown[2]->worldPosition().y);

    // Shown again: no request, the same entries.
    const std::size_t requests = server.requests().size();
    hidePanel();
    showPanel();
    EXPECT_EQ(server.requests().size(), requests);
    // Compares pointers, so entries rebuilt with equal contents would fail.
    EXPECT_EQ(entries(), shown);
}

TEST_F(MoreAppsTest, WithoutANetworkNothingHappensAndTheNextShowingLoads) {
    // The list is ready to be served, so the lack of requests below can only come from the network
    // flag.
    server.on(LIST, {listBody(threeApps())});
    network.connected = false;
    showPanel();
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(entries().empty());
    EXPECT_FALSE(main->panelGeneral->isShowing()); // no message
    hidePanel();
    network.connected = true;
    showPanel();
    EXPECT_EQ(entries().size(), 3u);
}

TEST_F(MoreAppsTest, AFailedIconStillLetsTheThumbnailLoad) {
    auto apps = threeApps();
    // Replaces the good reply that `threeApps` set for the second icon; its thumbnail and the
    // other apps' pictures are still served.
    server.on(apps[1].icon.substr(server.baseUrl().size()), {"missing", 404});
    server.on(LIST, {listBody(apps)});
    showPanel();
    const auto shown = entries();
    ASSERT_EQ(shown.size(), 3u);
    // The icon keeps the template's look; the thumbnail arrived all the same.
    EXPECT_EQ(icon(*shown[1]).imageKey(), "art/icon_more_apps");
    EXPECT_NE(icon(*shown[1]).color(), (tonvale::scene::Color{1, 1, 1, 1}));
    EXPECT_EQ(pictureSize(thumbnail(*shown[1]).imageKey()), (std::pair{3, 2}));
    EXPECT_EQ(pictureSize(icon(*shown[0]).imageKey()), (std::pair{3, 2}));
}

TEST_F(MoreAppsTest, AnEmptyListEmptiesTheContainerAndMarksThePanelLoaded) {
    server.on(LIST, {listBody(threeApps())});
    showPanel();
    ASSERT_EQ(entries().size(), 3u);
    server.on(LIST, {R"({"list": []})"});
    // Called directly because the panel is already loaded, and showing it again would not fetch.
    panel().loadMoreApp();
    settle();
    // Counts raw children, not `entries()`: after `settle` the destroyed ones must be gone too.
    EXPECT_EQ(container().childCount(), 0);
    EXPECT_TRUE(panel().isLoaded);
}

TEST_F(MoreAppsTest, FailuresLeaveThePanelUnloadedSoTheNextShowingTriesAgain) {
    struct Case {
        std::string why;
        LHS::Reply reply;
        bool entriesKept; // a failed request keeps them; an unusable body empties the container
    };
    const std::vector<Case> cases = {
        {"server error", {"", 503}, true}, {"connection closed", LHS::Reply::hangingUp(), true},
        {"not JSON", {"<html>"}, false},   {"no list", {R"({"apps": []})"}, false},
        {"empty body", {""}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        server.on(LIST, {listBody(threeApps())});
        // Forces a fetch, so each case starts from three entries whatever the previous one left
        // behind.
        panel().isLoaded = false;
        showPanel();
        ASSERT_EQ(entries().size(), 3u);
        hidePanel();

        panel().isLoaded = false; // as after a failed attempt: the next showing fetches
        server.on(LIST, c.reply);
        // Hits add up over the whole test, so only the difference shows that this showing made
        // exactly one request.
        const std::size_t before = server.hits(LIST);
        showPanel();
        EXPECT_EQ(server.hits(LIST), before + 1);
        EXPECT_FALSE(panel().isLoaded);
        EXPECT_EQ(entries().size(), c.entriesKept ? 3u : 0u);
        hidePanel();
    }
    // Here `isLoaded` is not reset by hand: the last failure itself must have left it false for
    // this showing to fetch.
    server.on(LIST, {listBody(threeApps())});
    showPanel();
    EXPECT_TRUE(panel().isLoaded);
    EXPECT_EQ(entries().size(), 3u);
}

TEST_F(MoreAppsTest, TheButtonsOpenTheVideoAndTheAppsLink) {
    auto apps = threeApps();
    // An id that tries to leave its path segment stays inside it.
    apps[2].video = "../x?y#z";
    // The third app's id was changed after its thumbnail was registered, so that picture is not
    // served under the new id; the test only counts the request for it.
    server.on(LIST, {listBody(apps)});
    showPanel();
    const auto shown = entries();
    ASSERT_EQ(shown.size(), 3u);
    shown[0]->find("ButtonPreview").requireComponent<tonvale::scene::Button>().click();
    shown[0]->find("ButtonTry").requireComponent<tonvale::scene::Button>().click();
    shown[2]->find("ButtonPreview").requireComponent<tonvale::scene::Button>().click();
    // Preview appends the escaped id to the short link, while Try opens the app's link unchanged.
    // In the third id `/`, `?` and `#` become `%2F`, `%3F` and `%23`, and the dots stay.
    EXPECT_EQ(browser.opened, (std::vector<std::string>{"https://short.example/vidDrum",
                                                        "https://apps.example/drum",
                                                        "https://short.example/..%2Fx%3Fy%23z"}));
    EXPECT_EQ(server.hits("/img/vi/..%2Fx%3Fy%23z/0.jpg"), 1u);
}

TEST_F(MoreAppsTest, HidingStopsTheLoadAndTheNextShowingStartsOver) {
    // The delay keeps the request pending long enough for the panel to be hidden in the middle of
    // it.
    server.on(LIST, LHS::Reply(listBody(threeApps())).after(std::chrono::milliseconds(400)));
    // The same steps as `showPanel` but without its `settle`, which would let the load finish
    // before the panel is hidden.
    main->toggleMenu->requireComponent<tonvale::scene::Toggle>().setIsOn(true);
    frame();
    rig.scene->find("UICanvas")
        .child(17)
        .find("ButtonMoreApps")
        .requireComponent<tonvale::scene::Button>()
        .click();
    // Hiding any earlier could come before the request is sent, and there would be no connection
    // to break off.
    ASSERT_TRUE(frameUntil([&] { return server.requests().size() >= 1; }));
    hidePanel();
    EXPECT_TRUE(frameUntil([&] { return server.earlyCloses() >= 1; }));
    // Runs on after the close, so that a late result would show up as entries or a set `isLoaded`.
    settle();
    EXPECT_FALSE(panel().isLoaded);
    EXPECT_TRUE(entries().empty());
    server.on(LIST, {listBody(threeApps())});
    showPanel();
    EXPECT_TRUE(panel().isLoaded);
    EXPECT_EQ(entries().size(), 3u);
}

} // namespace
