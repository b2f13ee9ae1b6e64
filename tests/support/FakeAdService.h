#pragma once
// FakeAdService: an advertising service the test drives by hand. It records every call (in one
// log, so the order shows), keeps each interstitial load pending until the test completes or
// fails it, and hands out adverts whose shows and destroys it counts and which the test can
// close or make fail to show.

#include "platform/AdService.h"

#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tonvale::test {

class FakeAdService : public AdService {
  public:
    class Ad;
    // What became of one advert the fake handed out (outlives the advert itself).
    struct AdRecord {
        std::string unit;
        bool ready = true; // what canShowAd answers
        int shows = 0;
        bool destroyed = false;
        bool deleted = false;
        Ad* live = nullptr; // the advert while it exists
    };

    class Ad : public InterstitialAd {
      public:
        explicit Ad(std::shared_ptr<AdRecord> r) : record(std::move(r)) { record->live = this; }
        ~Ad() override {
            record->deleted = true;
            record->live = nullptr;
        }
        bool canShowAd() const override { return record->ready && !record->destroyed; }
        void show() override { ++record->shows; }
        void destroy() override { record->destroyed = true; }
        std::shared_ptr<AdRecord> record;
    };

    class Banner : public BannerView {
      public:
        explicit Banner(FakeAdService& s) : service(s) {}
        void load() override { service.log.push_back("banner load"); }
        void show() override {
            visible = true;
            service.log.push_back("banner show");
        }
        void hide() override {
            visible = false;
            service.log.push_back("banner hide");
        }
        void destroy() override { service.log.push_back("banner destroy"); }
        FakeAdService& service;
        bool visible = false; // a new view is hidden
    };

    struct PendingLoad {
        std::string unit;
        InterstitialLoaded onLoaded;
    };

    std::vector<std::string> log;
    std::deque<PendingLoad> pending;
    std::vector<std::shared_ptr<AdRecord>> ads; // every advert handed out, in order
    Banner* banner = nullptr;
    std::string bannerUnit;
    BannerSize bannerSize{};
    BannerPosition bannerPosition{};

    void raiseEventsOnMainThread() override { log.push_back("main thread"); }
    void initialize(std::function<void()> onInitialized) override {
        log.push_back("initialize");
        initialized = std::move(onInitialized);
    }
    std::unique_ptr<BannerView> createBanner(const std::string& unitId, BannerSize size,
                                             BannerPosition position) override {
        log.push_back("banner create " + unitId);
        bannerUnit = unitId;
        bannerSize = size;
        bannerPosition = position;
        auto view = std::make_unique<Banner>(*this);
        banner = view.get();
        return view;
    }
    void loadInterstitial(const std::string& unitId, InterstitialLoaded onLoaded) override {
        log.push_back("load " + unitId);
        pending.push_back({unitId, std::move(onLoaded)});
    }

    // Completes the oldest pending load with a new advert; returns its record.
    std::shared_ptr<AdRecord> completeLoad() {
        PendingLoad load = takePending();
        auto record = std::make_shared<AdRecord>();
        record->unit = load.unit;
        ads.push_back(record);
        load.onLoaded(std::make_unique<Ad>(record), "");
        return record;
    }
    // Fails the oldest pending load.
    void failLoad(const std::string& error = "no fill") { takePending().onLoaded(nullptr, error); }
    // The banner view reports a loaded advert.
    void bannerLoaded() { adevent::raise(banner->onLoaded); }
    // The user closes the advert / the advert cannot show its content.
    static void close(AdRecord& r) { adevent::raise(r.live->onFullScreenContentClosed); }
    static void failToShow(AdRecord& r) { adevent::raise(r.live->onFullScreenContentFailed); }

    // Loads asked for, by unit, in order.
    std::vector<std::string> loads() const {
        std::vector<std::string> out;
        for (const std::string& l : log)
            if (l.rfind("load ", 0) == 0)
                out.push_back(l.substr(5));
        return out;
    }

    std::function<void()> initialized;

  private:
    PendingLoad takePending() {
        if (pending.empty())
            throw std::logic_error("no advert load is pending");
        PendingLoad load = std::move(pending.front());
        pending.pop_front();
        return load;
    }
};

} // namespace tonvale::test
