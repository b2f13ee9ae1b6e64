/*
 * Finds the bar for a MIDI number and fills one reused Bar from it, so an earlier returned pointer
 * shows the latest successful call's values.
 */
#include "song/KeyboardBarSource.h"

#include "keyboard/MarimbaBar.h"
#include "keyboard/VoiceComponent.h"
#include "shell/Main.h"

const SongRenderer::Bar* KeyboardBarSource::bar(int midi) {
    // 48 is index 0 and 60 is index 12; lower numbers go negative and are refused before the
    // unsigned cast.
    const int i = midi - 48;
    if (i < 0 || std::size_t(i) >= Main::MarimbaBars.size())
        return nullptr;
    const MarimbaBar* b = Main::MarimbaBars[std::size_t(i)];
    if (!b)
        return nullptr;
    auto sampleIn = [b](std::size_t slot) -> tonvale::audio::SamplePtr {
        return slot < b->Sounds.size() && b->Sounds[slot] ? b->Sounds[slot]->sample() : nullptr;
    };
    current_.strike = dataOf(sampleIn(0));
    current_.roll = dataOf(sampleIn(1));
    current_.volYarnRightHand = b->VolYarnRightHand;
    current_.volYarnLeftHand = b->VolYarnLeftHand;
    current_.volRollRightHand = b->VolRollRightHand;
    current_.volRollLeftHand = b->VolRollLeftHand;
    return &current_;
}

SongRenderer::SampleData KeyboardBarSource::dataOf(const tonvale::audio::SamplePtr& sample) {
    if (!sample)
        return {};
    // Keyed by address, which stays unique because the entry holds the sample.
    auto it = held_.find(sample.get());
    if (it == held_.end())
        it = held_.emplace(sample.get(), Held{sample, sample->data()}).first;
    return {it->second.values, sample->channels()};
}
