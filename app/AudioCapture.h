#pragma once
// AudioCapture: records the engine's output for a script's capture-start / capture-save.
//
// A tap at the end of the output chain copies each mixed block into a ring sized once at
// start (the audio thread neither allocates nor waits); the main thread drains the ring every
// frame into the take. Blocks that find the ring full are counted as lost, never waited for.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tonvale::audio {
class AudioEngine;
class AudioTap;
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

    // The take so far (interleaved), for tests.
    const std::vector<float>& take() const { return take_; }
    int channels() const { return channels_; }
    int rate() const { return rate_; }

  private:
    struct Ring {
        explicit Ring(std::size_t capacity) : data(capacity) {}
        std::vector<float> data;
        std::atomic<std::uint64_t> written{0};
        std::atomic<std::uint64_t> read{0};
        std::atomic<std::uint64_t> lost{0}; // floats dropped because the ring was full
        void push(const float* values, std::size_t n) noexcept;
        std::size_t popInto(std::vector<float>& out);
    };
    void stop();

    audio::AudioEngine& engine_;
    double ringSeconds_;
    std::shared_ptr<Ring> ring_;
    std::shared_ptr<audio::AudioTap> tap_;
    std::vector<float> take_;
    int channels_ = 2;
    int rate_ = 48000;
};

} // namespace tonvale::app
