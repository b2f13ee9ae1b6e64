#pragma once
// OnlineRig: the whole app's scene (SongRig) talking real HTTP over loopback: a
// LoopbackHttpServer as the content server and the video site's picture and link servers, the
// app's own libcurl client polled once per frame, and a switch standing for the platform's
// network report, so that a test can take the network away.

#include "LoopbackHttpServer.h"
#include "SongRig.h"

#include "online/PanelMoreApp.h"
#include "online/WorldCanvas.h"
#include "platform/Browser.h"
#include "platform/Http.h"
#include "platform/net/CurlHttp.h"
#include "platform/net/PictureStore.h"
#include "platform/scene/InputField.h"
#include "platform/scene/RecyclingListView.h"
#include "shell/OrvikSimplePanelBehaviour.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tonvale::test {

// The platform's network as the app sees it: the real client, behind a switch that can report
// no network (the only part of the platform a test cannot change on the machine itself).
class SwitchableNetwork : public Http {
  public:
    explicit SwitchableNetwork(Http& http) : http_(http) {}
    bool connected = true;
    scene::Request<HttpResponse> get(const std::string& url) override { return http_.get(url); }
    scene::Request<HttpImage> getImage(const std::string& url) override {
        return http_.getImage(url);
    }
    bool isReachable() const override { return connected && http_.isReachable(); }

  private:
    Http& http_;
};

// Every link handed to the system browser.
class BrowserLog : public Browser {
  public:
    std::vector<std::string> opened;
    bool openUrl(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
};

// One catalogue entry as the server writes it.
struct Song {
    int i;
    std::string n;
    std::string a;
};

inline std::string pageBody(const std::vector<Song>& songs) {
    nlohmann::json list = nlohmann::json::array();
    for (const Song& s : songs)
        list.push_back({{"i", s.i}, {"n", s.n}, {"a", s.a}});
    return nlohmann::json{{"list", list}}.dump();
}

class OnlineRig : public SongRig {
  protected:
    LoopbackHttpServer server;
    net::PictureStore pictures;
    net::CurlHttp http{server.baseUrl(), pictures, shortLimits()};
    SwitchableNetwork network{http};
    BrowserLog browser;

    static net::CurlHttp::Limits shortLimits() {
        net::CurlHttp::Limits l;
        l.connectTimeout = std::chrono::milliseconds(2000);
        l.totalTimeout = std::chrono::milliseconds(1500);
        l.maxBodyBytes = 1u << 20;
        return l;
    }

    void SetUp() override {
        platform().http = &network;
        platform().browser = &browser;
        platform().build.serviceBaseUrl = server.baseUrl();
        platform().build.videoImageServer = server.url("/img");
        platform().build.videoShortLinkServer = "https://short.example";
        SongRig::SetUp();
    }

    // One frame: the client moves its transfers on (waiting a little for the network, so a
    // test does not spin), then the scene runs with the manual clock.
    void frame() {
        http.poll(2);
        rig.frame();
    }
    // Frames until `done` holds; false when it still does not after about ten seconds.
    bool frameUntil(const std::function<bool()>& done, int maxFrames = 5000) {
        for (int k = 0; k < maxFrames; ++k) {
            if (done())
                return true;
            frame();
        }
        return done();
    }
    // Frames until nothing is in flight, then a few more for the routines to resume and go on.
    void settle() {
        for (int quiet = 0, k = 0; quiet < 5 && k < 5000; ++k) {
            frame();
            quiet = http.idle() ? quiet + 1 : 0;
        }
    }

    // The server's request targets in the order they arrived.
    std::vector<std::string> targets() {
        std::vector<std::string> out;
        for (const auto& r : server.requests())
            out.push_back(r.target);
        return out;
    }
};

} // namespace tonvale::test
