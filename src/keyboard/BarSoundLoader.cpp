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
    : bars_(bars), requests_(bars.size()), type_(type) {
    const tonvale::audio::AudioEngine* engine = tonvale::platform().audio;
    const int rate = engine ? engine->outputSampleRate() : BANK_RATE;
    auto& loader = tonvale::audio::SampleLoader::shared();
    const auto root = tonvale::Resources::assetsRoot();
    for (std::size_t i = 0; i < bars_.size(); ++i) {
        const MarimbaBar* bar = bars_[i];
        if (!bar)
            continue;
        std::vector<std::string> paths{MarimbaBar::strikeSamplePath(bar->Midi, type)};
        if (type <= 1)
            paths.push_back(MarimbaBar::rollSamplePath(bar->Midi, type));
        paths.push_back(MarimbaBar::pianoSamplePath(bar->Midi, type));
        for (const std::string& path : paths)
            if (!holds(*bar, path) && !requests_[i].contains(path))
                requests_[i].emplace(path, loader.load(path, rate, root));
    }
}

void BarSoundLoader::swapIn(std::size_t i) {
    MarimbaBar* bar = bars_.at(i);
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
