#pragma once
// SyntheticBank: a temporary assets folder holding every sample the keyboard asks for, each a
// short tone whose waveform a test can write down by hand: the strike banks ring at
// STRIKE_HZ, the roll banks at ROLL_HZ, the piano bank at PIANO_HZ, all at AMPLITUDE, one
// channel, 16 bits, 44100 Hz. The keyboard tests run on it, so they need no baked banks; the
// baked banks themselves are checked by the bank tests.
//
// The file names are written out here from the bank layout (prefix, then letter, octave and
// sharp sign; the vibraphone by MIDI number), not taken from the keyboard's own path code.

#include "TempFolder.h"
#include "recording/WavUtility.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tonvale::test {

class SyntheticBank {
  public:
    static constexpr int RATE = 44100;
    static constexpr int FRAMES = RATE / 4; // longer than any render a test makes
    static constexpr float AMPLITUDE = 0.5f;
    static constexpr float STRIKE_HZ = 500.0f;
    static constexpr float ROLL_HZ = 750.0f;
    static constexpr float PIANO_HZ = 1000.0f;

    // The tone of frame i at `hz` as the file holds it (before 16-bit rounding).
    static float tone(float hz, int i) {
        return AMPLITUDE * float(std::sin(2.0 * M_PI * double(hz) * double(i) / RATE));
    }

    // Every sample of the five instruments' banks except the resource paths in `leftOut`.
    explicit SyntheticBank(const std::set<std::string>& leftOut = {}) {
        const std::vector<std::uint8_t> strike = wav(STRIKE_HZ), roll = wav(ROLL_HZ),
                                        piano = wav(PIANO_HZ);
        auto put = [&](const std::string& path, const std::vector<std::uint8_t>& bytes) {
            if (leftOut.count(path))
                return;
            const std::filesystem::path file = folder_.path() + "/" + path + ".wav";
            std::filesystem::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        };
        // Bars 48..89; the instruments sound them 0, 19, 0, 12 and 24 semitones higher.
        for (int midi = 48; midi <= 89; ++midi) {
            put("MarimbaTone/Yarn/" + name(midi), strike);
            put("MarimbaTone/Roll/" + name(midi), roll);
            put("XylophoneTone/Rosewood/" + name(midi + 19), strike);
            put("XylophoneTone/Roll/" + name(midi + 19), roll);
            put("VibraphoneTone/" + std::to_string(midi), strike);
            put("GlockenspielTone/" + name(midi + 12), strike);
            put("BellTone/" + name(midi + 24), strike);
        }
        // The piano bank is named by every instrument's sounding pitch: C3 up to F8.
        for (int pitch = 48; pitch <= 113; ++pitch)
            put("MarimbaTone/Piano/" + name(pitch), piano);
    }

    const std::string& root() const { return folder_.path(); }

    // One bank for a whole test program: writing the ~360 files once keeps every test quick.
    static const SyntheticBank& shared() {
        static const SyntheticBank bank;
        return bank;
    }

  private:
    static std::string name(int pitch) {
        static const char* letters[12] = {"C", "C", "D", "D", "E", "F",
                                          "F", "G", "G", "A", "A", "B"};
        static const bool sharp[12] = {false, true,  false, true,  false, false,
                                       true,  false, true,  false, true,  false};
        return std::string(letters[pitch % 12]) + std::to_string(pitch / 12 - 1) +
               (sharp[pitch % 12] ? "#" : "");
    }

    static std::vector<std::uint8_t> wav(float hz) {
        std::vector<float> data(FRAMES);
        for (int i = 0; i < FRAMES; ++i)
            data[std::size_t(i)] = tone(hz, i);
        std::optional<std::string> none;
        return WavUtility::FromMonoAudioClip(data, RATE, none, false, "", std::nullopt,
                                             std::nullopt);
    }

    TempFolder folder_;
};

// Points the resource loader at `root` for the life of the object, then back where it was.
class AssetsRootOverride {
  public:
    explicit AssetsRootOverride(const std::string& root) {
        if (const char* old = std::getenv("TONVALE_ASSETS_DIR"))
            previous_ = old;
        ::setenv("TONVALE_ASSETS_DIR", root.c_str(), 1);
    }
    ~AssetsRootOverride() {
        if (previous_)
            ::setenv("TONVALE_ASSETS_DIR", previous_->c_str(), 1);
        else
            ::unsetenv("TONVALE_ASSETS_DIR");
    }
    AssetsRootOverride(const AssetsRootOverride&) = delete;
    AssetsRootOverride& operator=(const AssetsRootOverride&) = delete;

  private:
    std::optional<std::string> previous_;
};

} // namespace tonvale::test
