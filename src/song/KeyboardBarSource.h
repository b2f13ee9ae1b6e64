#pragma once
// KeyboardBarSource: the bars of the keyboard on screen (Main::MarimbaBars) as the song
// renderer takes them: voice slot 0's and slot 1's samples and the bar's four volumes, read
// afresh at every call. Main thread only.

#include "platform/audio/Sample.h"
#include "song/SongRenderer.h"

#include <map>
#include <vector>

class KeyboardBarSource : public SongRenderer::BarSource {
  public:
    const SongRenderer::Bar* bar(int midi) override;

  private:
    // Samples are immutable, so a sample's floats are read out once and kept while the sample
    // itself is kept here; a bar given another sample gets that one's floats.
    struct Held {
        tonvale::audio::SamplePtr sample;
        std::vector<float> values;
    };
    SongRenderer::SampleData dataOf(const tonvale::audio::SamplePtr& sample);

    std::map<const tonvale::audio::Sample*, Held> held_;
    SongRenderer::Bar current_;
};
