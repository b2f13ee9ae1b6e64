#pragma once
// AudioCapture: records the engine's output for a script's capture-start / capture-save.
//
// A tap at the end of the output chain pushes each mixed block into a BlockRing; the main
// thread takes the filled blocks every frame into the take and gives them back to the ring's
// pool. Output that finds no room is counted as lost by the ring, never waited for.

#include <memory>
#include <string>
#include <vector>

namespace tonvale::audio {
class AudioEngine;
class AudioTap;
class BlockRing;
} // namespace tonvale::audio

namespace tonvale::app {

class AudioCapture {
  public:
    // ringSeconds: how much output the ring holds between two drains.
    explicit AudioCapture(audio::AudioEngine& engine, double ringSeconds = 4.0);
    ~AudioCapture();
    AudioCapture(const AudioCapture&) = delete;
    AudioCapture& operator=(const AudioCapture&) = delete;

    // Starts a new take (a take in progress is dropped).
    void start();
    bool active() const { return tap_ != nullptr; }
    // Main thread, every frame: moves what the tap collected into the take.
    void drain();
    // Ends the take and writes it as a 16-bit WAV at the engine's rate and channel count.
    // False with `error` set when no take runs, output was lost, or the file cannot be written.
    bool save(const std::string& path, std::string& error);

    // The take (interleaved), for tests: the ring's whole blocks so far, all of it after save().
    const std::vector<float>& take() const { return take_; }
    int channels() const { return channels_; }
    int rate() const { return rate_; }

  private:
    void stop();

    audio::AudioEngine& engine_;
    double ringSeconds_;
    std::shared_ptr<audio::BlockRing> ring_;
    std::shared_ptr<audio::AudioTap> tap_;
    std::vector<float> take_;
    int channels_ = 2;
    int rate_ = 48000;
};

} // namespace tonvale::app
