#pragma once
// BankBarSource: the bars of one instrument as the song renderer takes them, straight from the
// packaged sample banks: each bar's strike sample and roll sample (the strike again for the
// instruments without rolls) and its four volumes, exactly as the keyboard gives them to its
// bars. A bar's samples are read the first time a note needs them. Any one thread.

#include "platform/MappedFile.h"
#include "song/SongRenderer.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace tonvale::app {

class BankBarSource : public SongRenderer::BarSource {
  public:
    // type: 0..4 (marimba, xylophone, vibraphone, glockenspiel, tubular bell).
    explicit BankBarSource(int type) : type_(type) {}

    // Reads the samples of the bars of `midis` (48..89; others are ignored) at once, on a few
    // threads: a song's bars take tens of milliseconds to decode one after another, more than
    // the rest of a short render. Throws tonvale::ResourceError as bar() does.
    void preload(const std::vector<int>& midis);
    // Throws tonvale::ResourceError when a sample of the bank is missing or unreadable.
    const SongRenderer::Bar* bar(int midi) override;

    // A sample file as read: mapped (its 16-bit values are used in place), or the floats of
    // a file in another layout.
    struct SampleFile {
        MappedFile mapped;
        std::vector<float> floats;
    };

  private:
    // A bar's files and what the renderer takes of them; it stays where it was made, so the
    // spans into its files stay valid.
    struct Loaded {
        SampleFile strike, roll;
        SongRenderer::Bar bar;
    };
    std::unique_ptr<Loaded> load(int midi, const std::filesystem::path& root) const;

    int type_;
    std::array<std::unique_ptr<Loaded>, 42> bars_;
};

} // namespace tonvale::app
