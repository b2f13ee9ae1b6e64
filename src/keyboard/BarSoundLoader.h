#pragma once
// BarSoundLoader: one instrument's samples for the whole keyboard, decoded and converted to
// the output rate on the sample loader's workers, in bar order and a few bars ahead of the bar
// given its samples on the main thread. Dropping it abandons what the workers have not
// started, so the newest instrument asked for is the one that loads. Main thread only.

#include "platform/audio/SampleLoader.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

class MarimbaBar;

class BarSoundLoader {
  public:
    // Queues the samples of the first bars of `bars` for instrument `type` (those they do not
    // hold already); each swapIn queues one bar more.
    BarSoundLoader(const std::vector<MarimbaBar*>& bars, int type);

    std::size_t count() const { return bars_.size(); }
    // True when bar `i`'s samples are decoded and converted, so that swapIn(i) waits for
    // nothing. At the app's frame rate the workers are bars ahead; when they fall behind, the
    // frame goes on without the bar and a later frame gives it its samples.
    bool ready(std::size_t i) const;
    // Gives bar `i` its samples, volumes and picture (MarimbaBar::loadSounds); a missing bar is
    // skipped. Call in bar order, once ready(i): before, it waits for the workers.
    void swapIn(std::size_t i);

  private:
    // Bars decoded ahead of the one swapped in: enough lead for the workers to ride out a busy
    // machine (a bar at 48 kHz takes them ~10 ms; four bars are four frames), while the samples
    // waiting for their bar stay a few bars' worth during an instrument change, when the old
    // instrument's are still held.
    static constexpr std::size_t AHEAD = 4;

    void queue(std::size_t i);

    using Requests = std::map<std::string, std::shared_ptr<tonvale::audio::SampleLoader::Request>>;
    std::vector<MarimbaBar*> bars_;
    std::vector<Requests> requests_; // per bar, by resource path
    int type_;
    int rate_;
    std::filesystem::path root_;
};
