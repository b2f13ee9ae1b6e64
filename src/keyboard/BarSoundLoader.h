#pragma once
// BarSoundLoader: one instrument's samples for the whole keyboard, decoded and converted to
// the output rate on the sample loader's worker, in bar order, and given to the bars on the
// main thread one bar at a time. Dropping it abandons what the worker has not started, so the
// newest instrument asked for is the one that loads. Main thread only.

#include "platform/audio/SampleLoader.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class MarimbaBar;

class BarSoundLoader {
  public:
    // Queues every sample `bars` need for instrument `type` that they do not hold already.
    BarSoundLoader(const std::vector<MarimbaBar*>& bars, int type);

    std::size_t count() const { return bars_.size(); }
    // Gives bar `i` its samples, volumes and picture (MarimbaBar::loadSounds); a missing bar is
    // skipped. Waits for the worker if it has not finished bar `i` yet: at the app's frame rate
    // it is bars ahead, and a loop running faster (headless, tests) still gets one bar a frame.
    void swapIn(std::size_t i);

  private:
    using Requests = std::map<std::string, std::shared_ptr<tonvale::audio::SampleLoader::Request>>;
    std::vector<MarimbaBar*> bars_;
    std::vector<Requests> requests_; // per bar, by resource path
    int type_;
};
