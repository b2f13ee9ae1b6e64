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
// Two ways to hold the result, with the same values: the whole buffer at once (the app, whose
// export owns it), or streamed, each stretch handed to a sink once no later note can reach it
// (the command line, which so never holds a long song in memory: it keeps the notes still
// sounding and sums each block only when finishing it). Both finish the same 1024-frame blocks
// in the same order, and sum every value's notes in the order they were mixed.
//
// Samples are taken to be at 44100 Hz whatever rate they claim: one frame per output sample.
// Single threaded; any thread.

#include "platform/LargeBlockAllocator.h"
#include "song/SongNoteBuilder.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace tonvale::audio {
class AudioFilter;
class OutputLimiter;
} // namespace tonvale::audio

class SongRenderer {
  public:
    // The output rate in samples per second: the export's file rate.
    static constexpr int SAMPLE_RATE = SongNoteBuilder::EXPORT_WAV_SAMPLE_RATE;
    // The stretch after the last note's start at normal speed: 3 s.
    static constexpr std::int64_t TAIL_SAMPLES = 3 * SAMPLE_RATE;

    // One sample's data as a bar holds it: frames of `channels` interleaved values, either as
    // floats or as 16-bit codes (a code c is the value c / 32768, exactly as the decoder makes
    // it, so both forms of one file mix to the same bits).
    struct SampleData {
        std::span<const float> values;
        std::span<const std::int16_t> codes; // used when `values` is empty
        int channels = 1;
        SampleData() = default;
        SampleData(std::span<const float> v, int c) : values(v), channels(c) {}
        SampleData(std::span<const std::int16_t> v, int c) : codes(v), channels(c) {}
        std::size_t size() const { return values.empty() ? codes.size() : values.size(); }
        bool empty() const { return size() == 0 || channels <= 0; }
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
    // stay silent. The spans must stay valid until the next call; streamed, until finish()
    // (the notes are added as their stretch is finished).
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
    // Finished values in order, a stretch at a time, length() of them in all.
    using Sink = std::function<void(std::span<const float>)>;
    // Streamed: `length` values handed to `sink` as they are finished, through `effect` (may be
    // null; it must outlive the renderer) before the limiter. Throws std::length_error as above.
    SongRenderer(std::int64_t length, Sink sink, tonvale::audio::AudioFilter* effect);
    ~SongRenderer();
    SongRenderer(SongRenderer&&) noexcept;

    // Adds every note of `chord`, in order: skipped when its bar is off the keyboard or missing,
    // else the bar's slot 0 at the hand's yarn volume, or (rolls enabled and a roll note) slot 1
    // at the hand's roll volume.
    void renderChord(const SongNoteBuilder::Chord& chord, float speed, bool rollEnabled,
                     BarSource& bars);
    // Adds `volume` x the sample from output sample `start` on, up to the buffer's end.
    void mixNote(std::int64_t start, const SampleData& sample, float volume);

    // Streamed only: finishes what lies before output sample `position` and hands it to the
    // sink. No note mixed afterwards may start before `position` (a song's notes come in time
    // order, so the start of the next chord is always safe).
    void flushBefore(std::int64_t position);

    // The plain sum so far: the whole buffer only, and before finish (empty otherwise).
    std::span<const float> mix() const;
    std::size_t length() const { return length_; }

    // Ends the render: `effect` (prepared here for 44100 Hz mono, may be null; streamed, the one
    // given at construction is used instead), the output limiter with its delay compensated,
    // then every value clamped to -1..1. Below the limiter's threshold the values are the sums
    // unchanged. Returns result(); notes mixed afterwards are ignored.
    std::span<const float> finish(tonvale::audio::AudioFilter* effect = nullptr);
    // The finished audio, length() values (empty before finish, and when streamed); valid while
    // this renderer is.
    std::span<const float> result() const;

  private:
    // Runs the effect, the limiter and the clamp over the blocks up to absolute position `upto`
    // (a block boundary, or the end), handing what comes out to the sink.
    void process(std::size_t upto);
    void prepareChain(tonvale::audio::AudioFilter* effect);

    // Adds n frames of a sample (16-bit codes or floats) at `volume` to `out`.
    static void addNote(float* out, const void* data, bool codes, std::size_t n,
                        std::size_t channels, float volume);

    // The whole buffer: all of the song, and the limiter's delay of silence after it.
    std::vector<float, tonvale::LargeBlockAllocator<float>> datas_;
    // Streamed: the notes mixed and not yet past, in the order they were mixed, and the block
    // being finished.
    struct Pending {
        std::size_t start;  // absolute position of the note's first frame
        std::size_t frames; // how many of its frames fall inside the song
        const void* data;   // its first frame: codes or floats
        std::size_t channels;
        float volume;
        bool codes;
    };
    std::vector<Pending> pending_;
    std::vector<float> block_;
    std::size_t done_ = 0; // absolute position up to which the blocks are finished
    std::size_t length_ = 0;
    std::size_t delay_ = 0; // the limiter's, in frames
    bool finished_ = false;
    Sink sink_;
    tonvale::audio::AudioFilter* effect_ = nullptr;
    std::unique_ptr<tonvale::audio::OutputLimiter> limiter_;
};
