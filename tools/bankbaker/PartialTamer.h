#pragma once
// Keeps a bar's overtones from drowning its fundamental while the note is being heard. The
// SoundFont's glockenspiel rings, on its lower octave and a half, a partial near 5.3 times the
// fundamental up to 24 dB louder than it through the attack; the xylophone's rolls keep one
// near 5.8 times ringing nearly as loud as it: the ear, and any pitch tracker, hears another
// note.
// Each such partial goes through a notch whose depth follows the measured levels, deep enough
// to hold the partial under the fundamental while the note is heard, relaxing after it so
// that the ring keeps its shimmer, and never cutting a partial that is already quiet.

#include <vector>

namespace tonvale::bankbaker {

struct TamedPartial {
    double hz;        // centre of the notch
    double deepestDb; // strongest cut it made, dB (negative)
};

// Through the first `heardSeconds` every partial above the fundamental `fundamentalHz` stays
// at least `marginDb` (> 0) under it, and an inharmonic one r times lower again when it lies
// r times higher (it moves the waveform's repeats r times as fast, so a high one blurs the
// period at a lower level; a harmonic repeats with the fundamental and blurs nothing). The
// strike itself keeps its ping: the notches close over its first 30 ms. After the heard
// stretch each cut relaxes by equal dB steps to nothing over `relaxSeconds`, the partial
// held to the fundamental's level and falling at least as fast as the fundamental, so that
// it never swells back. Up to 12 dB of the correction lifts the fundamental instead (half of
// it, in dB): a bar losing most of its energy with the partial would leave the mallet's click
// to set its peak. `samples` is a 44100 Hz mono stroke with its onset near frame 0, its
// fundamental within a quarter tone of `fundamentalHz`. Returns the partials it cut, deepest
// cut first; a stroke with no partial to tame comes back unchanged.
std::vector<TamedPartial> tamePartials(std::vector<float>& samples, double fundamentalHz,
                                       double marginDb = 6.0, double heardSeconds = 0.3,
                                       double relaxSeconds = 0.3);

} // namespace tonvale::bankbaker
