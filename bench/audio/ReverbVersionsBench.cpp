// The reverb's builds against each other (see CMakeLists.txt for what each one is): the reverb
// alone on a stereo block, and the mix of 168 voices with the reverb on, at the app's output
// configurations (44.1 kHz in 512-frame blocks, 48 kHz in 256 and 1024). The mixer itself is
// the library's in every case, so the mixes differ only in the reverb.
//
// Google Benchmark runs the sides; by default every repetition renders ten seconds of audio,
// 31 repetitions per side, and the repetitions of all sides are interleaved in random order.
// Figures are wall time per block: the median, with p10..p90 and min..max over the
// repetitions. Before timing, every build's output on the same input is compared with the
// library's.
//
//   build/bench/audio/bench_reverb_versions [--benchmark_... flags]

#include "KeyboardMix.h"
#include "ReverbVariants.h"

#include "platform/audio/ReverbFilter.h"
#include "platform/audio/SimdClones.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace tonvale::audio;
using namespace tonvale::audio::bench;

namespace {

constexpr int GENERIC = 1;
constexpr double SECONDS_PER_REPETITION = 10.0;

const char* libraryPick() {
#if TONVALE_SIMD_VERSIONS
    return __builtin_cpu_supports("avx2") ? "AVX2" : "baseline";
#else
    return "baseline";
#endif
}

// The reverb alone on the stereo block of a voice's tone, one block per call.
class ReverbAlone {
  public:
    ReverbAlone(const Config& c, std::unique_ptr<AudioFilter> reverb)
        : config_(c), reverb_(std::move(reverb)) {
        reverb_->prepare(c.rate, 2, c.block);
        const auto t = tone(3);
        source_.resize(t.size() * 2);
        for (std::size_t i = 0; i < t.size(); ++i)
            source_[2 * i] = source_[2 * i + 1] = 0.01f * t[i];
        out_.resize(std::size_t(c.block) * 2);
    }
    void block() {
        const std::size_t values = out_.size();
        if (pos_ + values > source_.size())
            pos_ = 0;
        std::copy_n(source_.data() + pos_, values, out_.data());
        pos_ += values;
        reverb_->process(out_.data(), config_.block, 2);
        benchmark::DoNotOptimize(out_.data());
        benchmark::ClobberMemory();
    }

  private:
    Config config_;
    std::unique_ptr<AudioFilter> reverb_;
    std::vector<float> source_, out_;
    std::size_t pos_ = 0;
};

// Two seconds of a noise burst, silence and an impulse through each build on `preset` at 48 kHz
// in 256-frame blocks, against the library's output: bit for bit, or the largest difference.
void compareOutputs(const std::vector<ReverbVariant>& variants, int preset) {
    const int rate = 48000, block = 256;
    std::vector<float> input(std::size_t(2 * rate) * 2, 0.0f);
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(-0.5f, 0.5f);
    for (std::size_t i = 0; i < std::size_t(rate / 4) * 2; ++i)
        input[i] = u(rng);
    input[std::size_t(rate) * 2] = input[std::size_t(rate) * 2 + 1] = 1.0f;
    std::vector<std::vector<float>> outputs;
    for (const auto& v : variants) {
        auto reverb = v.make(preset);
        reverb->prepare(rate, 2, block);
        std::vector<float> data = input;
        for (std::size_t f = 0; f < data.size() / 2; f += block)
            reverb->process(data.data() + 2 * f, block, 2);
        outputs.push_back(std::move(data));
    }
    std::printf("Output on preset %d against %s:\n", preset, variants[0].name.c_str());
    float peak = 0.0f;
    for (float x : outputs[0])
        peak = std::max(peak, std::fabs(x));
    for (std::size_t k = 1; k < variants.size(); ++k) {
        const bool same = std::memcmp(outputs[k].data(), outputs[0].data(),
                                      outputs[0].size() * sizeof(float)) == 0;
        float largest = 0.0f;
        for (std::size_t i = 0; i < outputs[0].size(); ++i)
            largest = std::max(largest, std::fabs(outputs[k][i] - outputs[0][i]));
        if (same)
            std::printf("  %-16s bit for bit\n", variants[k].name.c_str());
        else
            std::printf("  %-16s largest difference %.3g (%.1f dB below the peak %.3g)\n",
                        variants[k].name.c_str(), largest,
                        20.0 * std::log10(double(peak) / double(largest)), peak);
    }
}

double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const double x = q * double(v.size() - 1);
    const std::size_t i = std::size_t(x);
    const double f = x - double(i);
    return i + 1 < v.size() ? v[i] * (1 - f) + v[i + 1] * f : v[i];
}

template <typename Side>
void add(const std::string& name, const Config& c, std::function<std::unique_ptr<Side>()> make) {
    // Made at the first repetition and kept, so that later repetitions find it warm and
    // sounding.
    auto side = std::make_shared<std::unique_ptr<Side>>();
    const int blocks = int(std::lround(SECONDS_PER_REPETITION * c.rate / c.block));
    benchmark::RegisterBenchmark(name.c_str(),
                                 [side, make](benchmark::State& state) {
                                     if (!*side)
                                         *side = make();
                                     for (auto _ : state)
                                         (*side)->block();
                                 })
        ->Iterations(blocks)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond)
        ->ComputeStatistics("min", [](const std::vector<double>& v) { return quantile(v, 0.0); })
        ->ComputeStatistics("p10", [](const std::vector<double>& v) { return quantile(v, 0.1); })
        ->ComputeStatistics("p90", [](const std::vector<double>& v) { return quantile(v, 0.9); })
        ->ComputeStatistics("max", [](const std::vector<double>& v) { return quantile(v, 1.0); });
}

// The console's lines, then a table per workload and configuration: every build's median and
// spread, and its median over the first build's (the library's) and over the old baseline's.
class TableReporter : public benchmark::ConsoleReporter {
  public:
    TableReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Aggregate)
                continue;
            // name: workload/rate/block/build
            const std::string name = r.run_name.function_name;
            const std::size_t cut = name.rfind('/');
            Row& row = rows_[name.substr(0, cut)][name.substr(cut + 1)];
            row[r.aggregate_name] = r.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [where, builds] : rows_) {
            std::printf("\n%s: wall time per block (us) over the repetitions\n", where.c_str());
            std::printf("  %-22s %8s  %-17s %-17s %8s %8s\n", "build", "median", "p10 .. p90",
                        "min .. max", "/library", "/before");
            const double library = builds.count(order_.front()) ? at(builds, order_.front()) : NAN;
            const double before =
                builds.count("before-baseline") ? at(builds, "before-baseline") : NAN;
            for (const std::string& b : order_) {
                const auto it = builds.find(b);
                if (it == builds.end())
                    continue;
                const Row& row = it->second;
                std::printf("  %-22s %8.2f  %6.2f .. %-7.2f %6.2f .. %-7.2f %8.3f %8.3f\n",
                            b.c_str(), value(row, "median"), value(row, "p10"), value(row, "p90"),
                            value(row, "min"), value(row, "max"), value(row, "median") / library,
                            value(row, "median") / before);
            }
        }
    }
    std::vector<std::string> order_; // the builds in listing order

  private:
    using Row = std::map<std::string, double>;
    static double value(const Row& row, const char* key) {
        const auto it = row.find(key);
        return it == row.end() ? NAN : it->second;
    }
    static double at(const std::map<std::string, Row>& builds, const std::string& b) {
        return value(builds.at(b), "median");
    }
    std::map<std::string, std::map<std::string, Row>> rows_;
};

} // namespace

int main(int argc, char** argv) {
    addReverbVariant({std::string("now-library-") + libraryPick(), 0, [](int preset) {
                          auto reverb = std::make_unique<ReverbFilter>();
                          reverb->setPreset(preset);
                          return std::unique_ptr<AudioFilter>(std::move(reverb));
                      }});
    auto variants = reverbVariants();
    std::sort(variants.begin(), variants.end(),
              [](const ReverbVariant& a, const ReverbVariant& b) { return a.order < b.order; });
    compareOutputs(variants, GENERIC);
    compareOutputs(variants, 9); // Cave: decay HF ratio above 1, the lines' shelves

    const auto samples = tones();
    for (const Config& c : CONFIGS) {
        const std::string where = std::to_string(c.rate) + "Hz/" + std::to_string(c.block);
        for (const auto& v : variants) {
            add<ReverbAlone>("reverb/" + where + "/" + v.name, c,
                             [c, v] { return std::make_unique<ReverbAlone>(c, v.make(GENERIC)); });
            add<KeyboardMix>("mix168/" + where + "/" + v.name, c, [c, v, &samples] {
                return std::make_unique<KeyboardMix>(c, samples,
                                                     std::shared_ptr<AudioFilter>(v.make(GENERIC)));
            });
        }
    }

    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=31";
    char interleaved[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    // The defaults first, so that flags given on the command line win.
    args.insert(args.begin() + 1, {repetitions, interleaved, aggregates});
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    TableReporter table;
    for (const auto& v : variants)
        table.order_.push_back(v.name);
    benchmark::RunSpecifiedBenchmarks(&table);
    benchmark::Shutdown();
    return 0;
}
