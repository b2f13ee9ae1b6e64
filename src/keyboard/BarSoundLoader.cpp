/*
 * Keeps a moving window of sample requests, one map per bar, in step with the bar list. The
 * constructor fills the window, and each swapIn extends it by one bar before handing the current
 * bar its samples through a lookup by path. The output rate and resource root are read once at
 * construction, so all requests of one loader agree.
 */
#include "keyboard/BarSoundLoader.h"

#include "keyboard/MarimbaBar.h"
#include "keyboard/VoiceComponent.h"
#include "platform/Platform.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/Resources.h"

namespace {
// The bars' own rate when no engine runs: nothing to convert.
constexpr int BANK_RATE = 44100;

bool holds(const MarimbaBar& bar, const std::string& path) {
    for (const VoiceComponent* v : bar.Sounds)
        if (v->sample() && v->sample()->name() == path)
            return true;
    return false;
}
} // namespace

BarSoundLoader::BarSoundLoader(const std::vector<MarimbaBar*>& bars, int type)
    : bars_(bars), requests_(bars.size()), type_(type),
      rate_(tonvale::platform().audio ? tonvale::platform().audio->outputSampleRate() : BANK_RATE),
      root_(tonvale::Resources::root()) {
    for (std::size_t i = 0; i < std::min(AHEAD, bars_.size()); ++i)
        queue(i);
}

void BarSoundLoader::queue(std::size_t i) {
    const MarimbaBar* bar = bars_[i];
    if (!bar)
        return;
    std::vector<std::string> paths{MarimbaBar::strikeSamplePath(bar->Midi, type_)};
    // Roll samples are requested for types 0 and 1 only; strike and piano samples for every type.
    if (type_ <= 1)
        paths.push_back(MarimbaBar::rollSamplePath(bar->Midi, type_));
    paths.push_back(MarimbaBar::pianoSamplePath(bar->Midi, type_));
    auto& loader = tonvale::audio::SampleLoader::shared();
    for (const std::string& path : paths)
        if (!holds(*bar, path) && !requests_[i].contains(path))
            requests_[i].emplace(path, loader.load(path, rate_, root_));
}

// A bar with no requests, because it is missing or already holds its samples, counts as ready.
bool BarSoundLoader::ready(std::size_t i) const {
    for (const auto& [path, request] : requests_.at(i))
        if (!request->done())
            return false;
    return true;
}

void BarSoundLoader::swapIn(std::size_t i) {
    MarimbaBar* bar = bars_.at(i);
    // This comes before the null check so that a missing bar still moves the window on: swapIn(0)
    // queues bar 4 either way.
    if (i + AHEAD < bars_.size())
        queue(i + AHEAD);
    if (!bar)
        return;
    const Requests& requests = requests_[i];
    bar->loadSounds(type_, [&requests](const std::string& path) {
        const auto it = requests.find(path);
        if (it == requests.end()) // a sample the bar held when loading began, since given away
            return tonvale::Resources::loadSample(path);
        return it->second->take();
    });
    requests_[i].clear(); // the bar holds what it needs; the requests' copies go
}
