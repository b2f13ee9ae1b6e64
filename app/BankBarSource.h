#pragma once
// BankBarSource: the bars of one instrument as the song renderer takes them, straight from the
// packaged sample banks: each bar's strike sample and roll sample (the strike again for the
// instruments without rolls) and its four volumes, exactly as the keyboard gives them to its
// bars. A bar's samples are read the first time a note needs them. Any one thread.

#include "song/SongRenderer.h"

#include <array>
#include <optional>
#include <vector>

namespace tonvale::app {

class BankBarSource : public SongRenderer::BarSource {
  public:
    // type: 0..4 (marimba, xylophone, vibraphone, glockenspiel, tubular bell).
    explicit BankBarSource(int type) : type_(type) {}

    // Throws tonvale::ResourceError when a sample of the bank is missing or unreadable.
    const SongRenderer::Bar* bar(int midi) override;

  private:
    struct Loaded {
        std::vector<float> strike, roll;
        int strikeChannels = 1, rollChannels = 1;
        SongRenderer::Bar bar;
    };
    int type_;
    std::array<std::optional<Loaded>, 42> bars_;
};

} // namespace tonvale::app
