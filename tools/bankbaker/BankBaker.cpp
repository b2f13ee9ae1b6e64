#include "BankBaker.h"

#include "NoteName.h"
#include "NoteRenderer.h"
#include "PartialTamer.h"
#include "SampleShaper.h"
#include "WavWriter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace tonvale::bankbaker {

std::vector<float> bakeSample(NoteRenderer& renderer, const BankSettings& bank, int midi,
                              double targetDb) {
    const int key = std::min(midi, bank.top);
    // Above the top pitch the SoundFont has no good sample: the top note, played faster.
    const double ratio = std::pow(2.0, (midi - key) / 12.0);
    const double seconds = bank.lengthSeconds * ratio;
    // Some of the SoundFont's samples are a little out of tune: measure a stroke and bend
    // the note back onto its pitch.
    double cents = 0;
    if (bank.tune) {
        std::vector<float> probe = renderer.renderStrike(bank.program, key, bank.velocity, 0.4);
        trimLeadingSilence(probe);
        cents = -tuningCents(probe, midiFrequency(key));
    }
    std::vector<float> raw =
        bank.style == StrokeStyle::Roll
            ? renderer.renderRoll(bank.program, key, bank.velocity, bank.holdSeconds * ratio,
                                  seconds, std::uint32_t(midi * 7919 + bank.program), cents)
            : renderer.renderStrike(bank.program, key, bank.velocity, seconds, cents);
    if (ratio > 1.0) {
        raw = pitchUp(raw, ratio);
    }
    if (bank.tame) {
        tamePartials(raw, midiFrequency(midi));
    }
    shapeSample(raw, bank.lengthSeconds, bank.fadeSeconds, targetDb,
                bank.style == StrokeStyle::Roll ? bank.holdSeconds : 0.0);
    return raw;
}

std::vector<SampleReport> bakeAll(const BakeSettings& settings,
                                  const std::filesystem::path& soundFont,
                                  const std::filesystem::path& outDir, int threads) {
    if (threads < 1 || threads > 64) {
        throw std::runtime_error("threads outside 1..64");
    }
    struct Job {
        const BankSettings* bank;
        int midi;
    };
    std::vector<Job> jobs;
    for (const auto& bank : settings.banks) {
        std::filesystem::create_directories(outDir / bank.folder);
        for (int midi = bank.first; midi <= bank.last; ++midi) {
            jobs.push_back({&bank, midi});
        }
    }
    std::vector<SampleReport> reports(jobs.size());
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex errorMutex;
    std::string firstError;

    auto work = [&] {
        try {
            NoteRenderer renderer(soundFont);
            for (std::size_t i = next++; i < jobs.size() && !failed; i = next++) {
                const Job& job = jobs[i];
                const std::string relative =
                    job.bank->folder + "/" + sampleName(*job.bank, job.midi) + ".wav";
                try {
                    const std::vector<float> sample =
                        bakeSample(renderer, *job.bank, job.midi, settings.targetDb);
                    writeMonoWav16(outDir / relative, sample, SAMPLE_RATE);
                    reports[i] = {relative, loudnessDb(sample),
                                  20.0 * std::log10(std::max(peakOf(sample), 1e-10f)),
                                  double(sample.size()) / SAMPLE_RATE};
                } catch (const std::exception& e) {
                    throw std::runtime_error(relative + ": " + e.what());
                }
            }
        } catch (const std::exception& e) {
            std::lock_guard lock(errorMutex);
            if (!failed.exchange(true)) {
                firstError = e.what();
            }
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) {
        pool.emplace_back(work);
    }
    work();
    for (auto& t : pool) {
        t.join();
    }
    if (failed) {
        throw std::runtime_error(firstError);
    }
    return reports;
}

} // namespace tonvale::bankbaker
