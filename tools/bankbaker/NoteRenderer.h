#pragma once
// Off-line renders of single notes and rolls from a SoundFont through libfluidsynth: no audio
// driver, reverb and chorus off, 44100 Hz, mixed down to mono. One renderer per thread.
// Every render runs on a synthesizer of its own, so that it does not depend on what was
// rendered before (a reused synthesizer carries state from note to note, and the bake's
// output would depend on the order its threads took the notes in).

#include <cstdint>
#include <filesystem>
#include <vector>

struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_sfont_t;

namespace tonvale::bankbaker {

class NoteRenderer {
  public:
    // Loads the SoundFont; throws std::runtime_error when it cannot.
    explicit NoteRenderer(const std::filesystem::path& soundFont);
    ~NoteRenderer();
    NoteRenderer(const NoteRenderer&) = delete;
    NoteRenderer& operator=(const NoteRenderer&) = delete;

    // One stroke of `key` (0..127) at `velocity` (1..127) on GM `program`, held for `seconds`,
    // detuned by `cents` (-100..100) to correct the SoundFont's tuning.
    std::vector<float> renderStrike(int program, int key, int velocity, double seconds,
                                    double cents = 0);

    // A roll: quick strokes alternating a little in strength and timing (like two mallets)
    // for `holdSeconds`, then the last stroke rings out; `seconds` in all. Each stroke damps
    // the ring of the one before, as the mallet meeting the bar does. The same `seed` gives
    // the same roll.
    std::vector<float> renderRoll(int program, int key, int velocity, double holdSeconds,
                                  double seconds, std::uint32_t seed, double cents = 0);

  private:
    struct Stroke {
        std::size_t frame;
        int velocity;
    };
    std::vector<float> render(int program, int key, const std::vector<Stroke>& strokes,
                              std::size_t frames, double cents);

    _fluid_hashtable_t* settings_ = nullptr;
    _fluid_synth_t* home_ = nullptr; // owns the loaded SoundFont, keeps the program's samples
    _fluid_sfont_t* soundFont_ = nullptr;
};

// Strokes per second of a roll on MIDI pitch `key`: low bars ring longer and are rolled
// slower than high ones.
double rollRate(int key);

// Deviation in cents (-100..100) of the fundamental of a stroke `samples` (44100 Hz mono,
// onset at frame 0) from `expectedHz`: the strongest spectral peak within a semitone of it,
// measured over the ring after the mallet's noise has gone.
double tuningCents(const std::vector<float>& samples, double expectedHz);

} // namespace tonvale::bankbaker
