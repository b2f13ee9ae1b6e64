#pragma once
// AdService: an outside advertising service with one banner view and interstitial (full-screen)
// adverts, loaded by advert unit. Implementations: the desktop's, which loads nothing; a fake
// in the tests. Main thread only: once asked to (raiseEventsOnMainThread), a service reports
// every event from the main thread, between frames, however it loads in the background.
//
// Handlers may destroy the advert or view that reports to them (a closed interstitial makes way
// for the next one at once), so an implementation raises an event through raise() and touches
// the object no more afterwards.

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace tonvale {

namespace adevent {
// Calls a copy of `handler`, so that the handler may destroy the object that holds it.
inline void raise(const std::function<void()>& handler) {
    if (auto copy = handler)
        copy();
}
} // namespace adevent

// The one banner view of a run: it loads adverts by itself once loaded, and is shown or hidden
// on demand.
class BannerView {
  public:
    virtual ~BannerView() = default;

    // Requests an advert (a plain request: no keywords, no extras). onLoaded fires each time
    // the view has an advert.
    virtual void load() = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    // Releases the view; it shows nothing afterwards.
    virtual void destroy() = 0;

    std::function<void()> onLoaded;
};

// One loaded interstitial advert.
class InterstitialAd {
  public:
    virtual ~InterstitialAd() = default;

    // True while the advert can be shown now.
    virtual bool canShowAd() const = 0;
    // Shows it full screen; onFullScreenContentClosed or onFullScreenContentFailed follows.
    virtual void show() = 0;
    // Releases the advert; the owner deletes the object right after.
    virtual void destroy() = 0;

    std::function<void()> onFullScreenContentClosed;
    std::function<void()> onFullScreenContentFailed;
};

// Where and how big the banner is: the service's anchored adaptive size for landscape at the
// full width of the screen, at the bottom edge. The only kind of banner the app places.
enum class BannerSize { ANCHORED_ADAPTIVE_LANDSCAPE_FULL_WIDTH };
enum class BannerPosition { BOTTOM };

class AdService {
  public:
    // Completion of loadInterstitial: the advert, or null and a description of what failed.
    using InterstitialLoaded =
        std::function<void(std::unique_ptr<InterstitialAd> ad, const std::string& error)>;

    virtual ~AdService() = default;

    // From now on every event and completion is reported on the main thread.
    virtual void raiseEventsOnMainThread() = 0;
    // Starts the service; onInitialized fires once it is ready (nothing needs to wait for it:
    // loads asked for before that are queued by the service).
    virtual void initialize(std::function<void()> onInitialized) = 0;
    // A new banner view for the advert unit, hidden until shown.
    virtual std::unique_ptr<BannerView> createBanner(const std::string& unitId, BannerSize size,
                                                     BannerPosition position) = 0;
    // Loads an interstitial of the advert unit (a plain request); onLoaded fires exactly once,
    // later or at once.
    virtual void loadInterstitial(const std::string& unitId, InterstitialLoaded onLoaded) = 0;
};

} // namespace tonvale
