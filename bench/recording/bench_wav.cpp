// Throughput of the WAV writer: building a file image in memory from float samples, the
// float -> 16-bit conversion alone, and a whole save to disk. Reported as bytes of output per
// second of wall time (UseRealTime: a save waits on the file system, which CPU time leaves out).

#include "platform/Platform.h"
#include "recording/WavUtility.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

std::vector<float> tone(std::size_t n) {
    std::vector<float> values(n);
    for (std::size_t i = 0; i < n; ++i)
        values[i] = 0.8f * std::sin(float(i) * 0.0627f);
    return values;
}

void BM_FromMonoAudioClip(benchmark::State& state) {
    const auto values = tone(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::optional<std::string> path;
        auto image = WavUtility::FromMonoAudioClip(values, 44100, path, false, "Records",
                                                   std::nullopt, std::nullopt);
        benchmark::DoNotOptimize(image.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(44 + 2 * values.size()));
}
// One second, one minute and five minutes of 44100 Hz audio.
BENCHMARK(BM_FromMonoAudioClip)
    ->Arg(44100)
    ->Arg(44100 * 60)
    ->Arg(44100 * 300)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_ConvertToInt16(benchmark::State& state) {
    const auto values = tone(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto bytes = WavUtility::ConvertAudioClipDataToInt16ByteArray(values);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(2 * values.size()));
}
BENCHMARK(BM_ConvertToInt16)->Arg(44100 * 60)->UseRealTime()->Unit(benchmark::kMillisecond);

// Building the image and storing it (temporary file, flush, rename) under the data folder.
void BM_SaveOneMinute(benchmark::State& state) {
    std::string folder =
        (std::filesystem::temp_directory_path() / "tonvale-bench-wav-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        state.SkipWithError("cannot create a temporary folder");
        return;
    }
    tonvale::platform().dataDir = folder;
    const auto values = tone(44100 * 60);
    for (auto _ : state) {
        std::optional<std::string> path;
        auto image = WavUtility::FromMonoAudioClip(values, 44100, path, true, "Records",
                                                   std::nullopt, std::nullopt);
        benchmark::DoNotOptimize(image.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(44 + 2 * values.size()));
    std::filesystem::remove_all(folder);
    tonvale::resetPlatform();
}
BENCHMARK(BM_SaveOneMinute)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
