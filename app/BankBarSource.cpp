#include "BankBarSource.h"

#include "keyboard/MarimbaBar.h"
#include "platform/audio/Resources.h"

namespace tonvale::app {

const SongRenderer::Bar* BankBarSource::bar(int midi) {
    if (midi < 48 || midi > 89)
        return nullptr;
    std::optional<Loaded>& slot = bars_[std::size_t(midi - 48)];
    if (!slot) {
        Loaded l;
        const audio::SamplePtr strike =
            Resources::loadSample(MarimbaBar::strikeSamplePath(midi, type_));
        // Only the marimba and the xylophone have roll samples; the others roll on the strike.
        const audio::SamplePtr roll =
            type_ <= 1 ? Resources::loadSample(MarimbaBar::rollSamplePath(midi, type_)) : strike;
        l.strike = strike->data();
        l.strikeChannels = strike->channels();
        l.roll = roll == strike ? l.strike : roll->data();
        l.rollChannels = roll->channels();
        const MarimbaBar::Volumes v = MarimbaBar::volumesFor(midi, type_);
        l.bar.volYarnRightHand = v.yarnRight;
        l.bar.volYarnLeftHand = v.yarnLeft;
        l.bar.volRollRightHand = v.rollRight;
        l.bar.volRollLeftHand = v.rollLeft;
        slot = std::move(l);
        // The spans point into the optional's own vectors, which stay put from here on.
        slot->bar.strike = {slot->strike, slot->strikeChannels};
        slot->bar.roll = {slot->roll, slot->rollChannels};
    }
    return &slot->bar;
}

} // namespace tonvale::app
