// The online catalogue as it grows: 1,000, 10,000 and 100,000 songs, each catalogue loaded
// through the app's own HTTP client from a server on loopback (pages of 1,000 songs) into the
// app's "WorldCanvas" content, in a scene of its own. Then, repetitions alternated between the
// three sizes in one process:
//
// - a search keystroke: the field's text changes (m, mo, moo, moon, moo, mo, m, ...), the list
//   is filtered and reloaded, and the next frame lays the cells out; wall time per keystroke;
// - a scrolling frame: the list jumps to the next of 60 positions from the top to the bottom
//   and a frame runs; wall time per frame;
// - cells made: the list view's count of cells ever created, after the first showing and
//   after the whole scroll.
//
// Reported per size: median and spread (min .. max of the repetitions' medians).
//
//   build/bench/online/bench_catalogue [repetitions=9]

#include "LoopbackHttpServer.h"
#include "content/SceneRoots.h"
#include "content/ScreenLayout.h"
#include "online/WorldCanvas.h"
#include "platform/Platform.h"
#include "platform/net/CurlHttp.h"
#include "platform/net/PictureStore.h"
#include "platform/scene/InputField.h"
#include "platform/scene/ManualClock.h"
#include "platform/scene/RecyclingListView.h"
#include "platform/scene/Scene.h"
#include "shell/Main.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

constexpr int PAGE_SIZE = 1000;
const char* WORDS[] = {"moon",  "river", "waltz", "sonata", "blue",   "night", "rain",     "song",
                       "dance", "snow",  "light", "march",  "spring", "etude", "nocturne", "bells"};
const char* AUTHORS[] = {"Chopin",  "Satie", "Mancini", "Joplin",
                         "Debussy", "Grieg", "Yiruma",  "Traditional"};

std::string pageBody(int page, int songsInPage) {
    nlohmann::json list = nlohmann::json::array();
    for (int k = 0; k < songsInPage; ++k) {
        const int id = page * PAGE_SIZE + k;
        const unsigned h = unsigned(id) * 2654435761u;
        std::string name =
            std::string(WORDS[h % 16]) + " " + WORDS[(h >> 8) % 16] + " " + std::to_string(id);
        list.push_back({{"i", id}, {"n", name}, {"a", AUTHORS[(h >> 16) % 8]}});
    }
    return nlohmann::json{{"list", list}}.dump();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// One catalogue in a scene of its own: the app's templates and "WorldCanvas" content.
struct Catalogue {
    int songs;
    LoopbackHttpServer server;
    tonvale::net::PictureStore pictures;
    std::unique_ptr<tonvale::net::CurlHttp> http;
    tonvale::scene::ManualClock clock{1.0f / 60.0f};
    tonvale::scene::Scene scene{clock};
    Main main; // stands for the controller the content sets its references on
    WorldCanvas* world = nullptr;
    int cellsAfterShow = 0;
    int cellsAfterScroll = 0;
    std::vector<double> keystrokeUs, scrollUs; // medians of the repetitions

    explicit Catalogue(int n) : songs(n) {
        const int pages = (n + PAGE_SIZE - 1) / PAGE_SIZE;
        server.on("/marimba/checkin", {std::to_string(pages)});
        for (int p = 1; p <= pages; ++p)
            server.on("/marimba/tablistv2/" + std::to_string(p),
                      {pageBody(p, std::min(PAGE_SIZE, n - (p - 1) * PAGE_SIZE))});
        tonvale::net::CurlHttp::Limits limits;
        http = std::make_unique<tonvale::net::CurlHttp>(server.baseUrl(), pictures, limits);
        const auto t = tonvale::content::buildTemplates(scene);
        tonvale::content::buildWorldCanvas(scene, main, t);
        world = &main.worldCanvas->requireComponent<WorldCanvas>();
        main.worldCanvas->setSize(
            {tonvale::content::SCENE_CANVAS_WIDTH, 2.0f * tonvale::content::HALF_HEIGHT + 200.0f});
        world->init();
        use();
        world->show();
        while (int(world->dataList().size()) < songs || !http->idle())
            frame(1);
        frame(0);
        frame(0);
        cellsAfterShow = world->Scroller->createdCellCount();
    }
    void use() {
        tonvale::platform().http = http.get();
        tonvale::platform().build.serviceBaseUrl = server.baseUrl();
    }
    void frame(int waitMs) {
        http->poll(waitMs);
        clock.step(1.0f / 60.0f);
        scene.update();
    }

    void repetition() {
        use();
        auto& field = world->InputFieldSearch->requireComponent<tonvale::scene::InputField>();
        const char* typed[] = {"m", "mo", "moo", "moon", "moo", "mo"};
        std::vector<double> keys;
        for (int k = 0; k < 24; ++k) {
            const auto start = Clock::now();
            field.setText(typed[k % 6]);
            frame(0);
            keys.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        field.setText("");
        frame(0);
        keystrokeUs.push_back(median(keys));

        std::vector<double> scrolls;
        for (int k = 0; k <= 60; ++k) {
            const auto start = Clock::now();
            world->Scroller->setNormalizedScrollPosition(float(k) / 60.0f);
            frame(0);
            scrolls.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        scrollUs.push_back(median(scrolls));
        cellsAfterScroll = world->Scroller->createdCellCount();
    }
};

void report(const char* what, const std::vector<double>& v) {
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    std::printf("  %-26s median %9.1f us   spread %9.1f .. %9.1f us\n", what, median(v), *lo, *hi);
}

} // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    tonvale::resetPlatform();
    tonvale::platform().debugLog = [](std::string_view) {};
    std::vector<std::unique_ptr<Catalogue>> catalogues;
    for (int n : {1000, 10000, 100000}) {
        const auto start = Clock::now();
        catalogues.push_back(std::make_unique<Catalogue>(n));
        std::printf("loaded %6d songs in %.2f s\n", n,
                    std::chrono::duration<double>(Clock::now() - start).count());
    }
    for (int r = 0; r < repetitions; ++r) {
        // Alternate the order too, so no size always runs first in a repetition.
        for (std::size_t k = 0; k < catalogues.size(); ++k)
            catalogues[r % 2 ? catalogues.size() - 1 - k : k]->repetition();
    }
    std::printf("%d repetitions, alternated\n", repetitions);
    for (const auto& c : catalogues) {
        std::printf("%d songs: cells made %d after showing, %d after scrolling the whole list\n",
                    c->songs, c->cellsAfterShow, c->cellsAfterScroll);
        report("search keystroke + frame", c->keystrokeUs);
        report("scrolling frame", c->scrollUs);
        std::printf("  per song and keystroke    %9.1f ns\n",
                    1000.0 * median(c->keystrokeUs) / c->songs);
    }
    tonvale::resetPlatform();
    return 0;
}
