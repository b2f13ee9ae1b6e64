#pragma once
// SongRenderer: mixes a song's chords off-line, sample by sample, into one-channel float audio
// at 44100 Hz. The in-app export calls it one chord per frame; `tonvale render` calls it in a
// loop. It knows nothing of the scene: the bars' samples and volumes come through a BarSource.
//
//   buffer   (start of the song's last note + 3 s) / speed, in samples, all zeros at first
//   a note   starts at its chord's time / speed; its bar's strike or roll sample (by hand and
//            roll, see renderChord) is added at the hand's volume, at full length, cut only
//            at the buffer's end; two-channel samples are mixed down by averaging
//   finish   an optional effect (the reverb), then the output limiter the live sound goes
//            through, with its look-ahead delay taken back out, then one clamp to -1..1
//
// Samples are taken to be at 44100 Hz whatever rate they claim: one frame per output sample.
// Single threaded; any thread.

#include "song/SongNoteBuilder.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tonvale::audio {
class AudioFilter;
}

class SongRenderer {
  public:
    // The output rate in samples per second: the export's file rate.
    static constexpr int SAMPLE_RATE = SongNoteBuilder::EXPORT_WAV_SAMPLE_RATE;
    // The stretch after the last note's start at normal speed: 3 s.
    static constexpr std::int64_t TAIL_SAMPLES = 3 * SAMPLE_RATE;

    // One sample's data as a bar holds it: `frames` frames of `channels` interleaved values.
    struct SampleData {
        std::span<const float> values;
        int channels = 1;
        bool empty() const { return values.empty() || channels <= 0; }
    };
    // What a bar lends the renderer: its strike (slot 0) and roll (slot 1) samples and its four
    // volumes.
    struct Bar {
        SampleData strike;
        SampleData roll;
        float volYarnRightHand = 0.0f;
        float volYarnLeftHand = 0.0f;
        float volRollRightHand = 0.0f;
        float volRollLeftHand = 0.0f;
    };
    // The bars of the keyboard by MIDI number (48..89). A bar may be missing (null): its notes
    // stay silent. The spans must stay valid until the next call.
    class BarSource {
      public:
        virtual ~BarSource() = default;
        virtual const Bar* bar(int midi) = 0;
    };

    // Samples in the buffer for a song whose last note starts `lastNoteStart` samples in, at
    // `speed` (0.5..1.5): (lastNoteStart + 3 s) / speed in single precision, truncated.
    static std::int64_t bufferLength(std::int64_t lastNoteStart, float speed);
    // The sample where a note at `timeToAppear` seconds (normal speed) starts at `speed`.
    static std::int64_t noteStart(float timeToAppear, float speed);

    // A buffer of `length` zeros. Throws std::bad_alloc when there is no room for it and
    // std::length_error for a negative or absurd length.
    explicit SongRenderer(std::int64_t length);

    // Adds every note of `chord`, in order: skipped when its bar is off the keyboard or missing,
    // else the bar's slot 0 at the hand's yarn volume, or (rolls enabled and a roll note) slot 1
    // at the hand's roll volume.
    void renderChord(const SongNoteBuilder::Chord& chord, float speed, bool rollEnabled,
                     BarSource& bars);
    // Adds `volume` x the sample from output sample `start` on, up to the buffer's end.
    void mixNote(std::int64_t start, const SampleData& sample, float volume);

    // The plain sum so far (before finish).
    std::span<const float> mix() const { return std::span<const float>(datas_).first(length_); }
    std::size_t length() const { return length_; }

    // Ends the render: `effect` (prepared here for 44100 Hz mono, may be null), the output
    // limiter with its delay compensated, then every value clamped to -1..1. Below the
    // limiter's threshold the values are the sums unchanged. Returns result(); notes mixed
    // afterwards are ignored.
    std::span<const float> finish(tonvale::audio::AudioFilter* effect = nullptr);
    // The finished audio, length() values (empty before finish); valid while this renderer is.
    std::span<const float> result() const;

  private:
    // The mix, followed by finish() by the limiter's delay of silence.
    std::vector<float> datas_;
    std::size_t length_ = 0;
    bool finished_ = false;
};
