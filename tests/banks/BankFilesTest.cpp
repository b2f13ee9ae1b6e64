// Checks the baked sample banks in the assets folder: every file the bars ask for, each one a
// clean mono 16-bit 44.1 kHz sound at its named pitch, levels even across each bank.

#include "BankAudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace tonvale::banktest;

namespace {

struct Bank {
    const char* folder;
    int first;    // MIDI pitch of the lowest file
    int last;     // MIDI pitch of the highest file
    bool byMidi;  // files named by MIDI number instead of note name
    bool roll;    // a tremolo of repeated strokes
    bool pitched; // a bar whose fundamental is its named pitch (not bells, not the piano)
};

// What the bars load: each instrument's range is the keyboard's 48..89 moved by its offset;
// the piano follows every instrument's names, up to the tubular bell's F8.
const Bank BANKS[] = {
    {"MarimbaTone/Yarn", 48, 89, false, false, true},
    {"MarimbaTone/Roll", 48, 89, false, true, true},
    {"MarimbaTone/Piano", 48, 113, false, false, false},
    {"XylophoneTone/Rosewood", 67, 108, false, false, true},
    {"XylophoneTone/Roll", 67, 108, false, true, true},
    {"VibraphoneTone", 48, 89, true, false, true},
    {"GlockenspielTone", 60, 101, false, false, true},
    {"BellTone", 72, 113, false, false, false},
};

constexpr int RATE = 44100;

std::string noteName(int midi) {
    static const char* const NAMES[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                          "F#", "G",  "G#", "A",  "A#", "B"};
    const std::string n = NAMES[midi % 12];
    return n.substr(0, 1) + std::to_string(midi / 12 - 1) + n.substr(1);
}

std::string fileName(const Bank& bank, int midi) {
    return (bank.byMidi ? std::to_string(midi) : noteName(midi)) + ".wav";
}

double namedHz(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

struct Sample {
    const Bank* bank;
    int midi;
    std::string name;
    WavData wav;
};

class BankFiles : public ::testing::Test {
  protected:
    static fs::path assets() {
        const char* dir = std::getenv("TONVALE_ASSETS_DIR");
        return dir ? fs::path(dir) : fs::path();
    }

    // Every sample, read once for the whole suite.
    static const std::vector<Sample>& samples() {
        static const std::vector<Sample> all = [] {
            std::vector<Sample> v;
            for (const Bank& bank : BANKS) {
                for (int midi = bank.first; midi <= bank.last; ++midi) {
                    const fs::path path = assets() / bank.folder / fileName(bank, midi);
                    if (fs::exists(path)) {
                        v.push_back({&bank, midi,
                                     std::string(bank.folder) + "/" + fileName(bank, midi),
                                     readWav(path)});
                    }
                }
            }
            return v;
        }();
        return all;
    }

    void SetUp() override {
        ASSERT_FALSE(assets().empty()) << "TONVALE_ASSETS_DIR is not set";
        ASSERT_TRUE(fs::is_directory(assets())) << assets() << " is not a folder";
    }
};

TEST_F(BankFiles, EveryBankHoldsExactlyTheFilesTheBarsAskFor) {
    for (const Bank& bank : BANKS) {
        SCOPED_TRACE(bank.folder);
        const fs::path folder = assets() / bank.folder;
        ASSERT_TRUE(fs::is_directory(folder)) << folder << " is missing";
        std::set<std::string> expected, found;
        for (int midi = bank.first; midi <= bank.last; ++midi) {
            expected.insert(fileName(bank, midi));
        }
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                found.insert(entry.path().filename().string());
            }
        }
        for (const auto& name : expected) {
            EXPECT_TRUE(found.count(name)) << "missing " << name;
        }
        for (const auto& name : found) {
            EXPECT_TRUE(expected.count(name)) << "unexpected file " << name;
        }
    }
}

TEST_F(BankFiles, EverySampleIsACleanMono16BitSound) {
    ASSERT_FALSE(samples().empty());
    for (const Sample& s : samples()) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.wav.channels, 1);
        EXPECT_EQ(s.wav.sampleRate, RATE);
        EXPECT_EQ(s.wav.bitsPerSample, 16);
        const auto& x = s.wav.samples;
        ASSERT_GT(x.size(), std::size_t(RATE / 10)) << "shorter than 0.1 s";
        float peak = 0;
        std::size_t onset = x.size();
        for (float v : x) {
            peak = std::max(peak, std::fabs(v));
        }
        for (std::size_t i = 0; i < x.size() && onset == x.size(); ++i) {
            if (std::fabs(x[i]) > 0.01f * peak) {
                onset = i;
            }
        }
        const double peakDb = 20.0 * std::log10(std::max(peak, 1e-9f));
        EXPECT_GT(peakDb, -30.0) << "too quiet to be a bank sample";
        EXPECT_LT(peak, 0.999f) << "clipped";
        EXPECT_LE(onset, std::size_t(RATE / 500)) << "leading silence of " << onset << " frames";
        // A voice that reaches the end of its sample must not click: the sound has died away.
        EXPECT_LT(rmsDb(x, x.size() - RATE / 100, x.size()), peakDb - 45.0) << "ends abruptly";
        EXPECT_LT(std::fabs(x.back()), 2e-4f) << "last frame is not silent";
    }
}

TEST_F(BankFiles, FundamentalOfEveryBarLiesWithin25CentsOfItsName) {
    std::map<std::string, std::vector<double>> centsByBank;
    for (const Sample& s : samples()) {
        if (!s.bank->pitched) {
            continue;
        }
        // A strike is measured over its ring, past the mallet's noise; a roll over most of
        // its tremolo.
        const double hz = s.bank->roll ? rollFundamentalHz(s.wav.samples, RATE, 0.03, 2.5)
                                       : fundamentalHz(s.wav.samples, RATE, 0.03, 0.4);
        ASSERT_GT(hz, 0.0) << s.name << ": no fundamental found";
        const double cents = centsBetween(hz, namedHz(s.midi));
        EXPECT_LT(std::fabs(cents), 25.0) << s.name << ": fundamental " << hz << " Hz, " << cents
                                          << " cents from " << namedHz(s.midi) << " Hz";
        centsByBank[s.bank->folder].push_back(cents);
    }
    for (const auto& [bank, cents] : centsByBank) {
        double worst = 0;
        for (double c : cents) {
            worst = std::max(worst, std::fabs(c));
        }
        std::printf("%-24s pitch error: median %+6.2f cents, worst %5.2f cents\n", bank.c_str(),
                    median(cents), worst);
    }
}

TEST_F(BankFiles, LoudnessIsEvenAcrossEachBankAndBetweenStrikesAndRolls) {
    std::map<std::string, std::vector<double>> loudness;
    std::map<std::string, std::vector<double>> seconds;
    for (const Sample& s : samples()) {
        loudness[s.bank->folder].push_back(rmsDb(s.wav.samples, 0, RATE / 5));
        seconds[s.bank->folder].push_back(double(s.wav.samples.size()) / RATE);
    }
    for (const Sample& s : samples()) {
        const double level = rmsDb(s.wav.samples, 0, RATE / 5);
        const double bankMedian = median(loudness[s.bank->folder]);
        EXPECT_LT(std::fabs(level - bankMedian), 3.0)
            << s.name << ": first 200 ms at " << level << " dB, bank median " << bankMedian;
    }
    // The volume table alone sets the roll's level against the strike's.
    EXPECT_NEAR(median(loudness["MarimbaTone/Yarn"]), median(loudness["MarimbaTone/Roll"]), 1.0);
    EXPECT_NEAR(median(loudness["XylophoneTone/Rosewood"]), median(loudness["XylophoneTone/Roll"]),
                1.0);
    for (const Bank& bank : BANKS) {
        const auto& l = loudness[bank.folder];
        const auto& t = seconds[bank.folder];
        if (l.empty()) {
            continue;
        }
        std::printf("%-24s loudness %6.2f..%6.2f dB, length %5.2f..%5.2f s\n", bank.folder,
                    *std::min_element(l.begin(), l.end()), *std::max_element(l.begin(), l.end()),
                    *std::min_element(t.begin(), t.end()), *std::max_element(t.begin(), t.end()));
    }
}

TEST_F(BankFiles, RollsKeepSoundingEvenlyWhereStrikesDieAway) {
    auto levelAt = [](const Sample& s, double from) {
        const auto b = std::size_t(from * RATE);
        return rmsDb(s.wav.samples, b, b + RATE / 4);
    };
    for (const Sample& s : samples()) {
        if (!s.bank->pitched) {
            continue;
        }
        const double start = rmsDb(s.wav.samples, 0, RATE / 5);
        if (s.bank->roll) {
            // Long enough to cover a held song note, and even: neither dying away between
            // strokes nor swelling as their rings pile up.
            ASSERT_GE(s.wav.samples.size(), std::size_t(3 * RATE)) << s.name;
            for (double t = 0.25; t < 2.75; t += 0.25) {
                EXPECT_NEAR(levelAt(s, t), start, 6.0) << s.name << " at " << t << " s";
            }
        } else {
            EXPECT_LT(levelAt(s, 1.5), start - 12.0) << s.name << " still rings at 1.5 s";
        }
    }
}

} // namespace
