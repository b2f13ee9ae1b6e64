// bench_midi: MidiReader's reading throughput and, in the same run, how long Debian's
// python3-mido takes to parse the same bytes (goal: at least 50 times faster).
//
//   build/bench/midi/bench_midi              the benchmark table, then the comparison with mido
//   build/bench/midi/bench_midi --no-mido    the table only
// Any other arguments go to Google Benchmark (e.g. --benchmark_filter=song).
//
// Files: three generated ones (a two-hand song of three minutes, a 16-track arrangement, a
// long single track), written to a temporary folder so that mido reads the very same bytes, and
// the packaged songs of the assets folder ($TONVALE_ASSETS_DIR, else the build's) when present.
// Both sides parse files already in memory; mido does less (it pairs no notes, sorts nothing and
// builds no tempo map), so the ratio is on the safe side.

#include "platform/midi/MidiReader.h"
#include "SmfBuilder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using tonvale::midi::MidiReader;
namespace smf = tonvale::midi::test;

namespace {

struct BenchFile {
    std::string name;
    std::string path;
    std::vector<std::uint8_t> bytes;
    std::size_t notes = 0;
};

// ---- generated files ---------------------------------------------------------------------

// A track written through the tests' file builder, with running status where the status repeats
// (as most real files do), so the reader's fast path is what gets measured.
class Writer {
  public:
    void event(std::uint32_t dt, std::uint8_t status, std::initializer_list<std::uint8_t> data) {
        track.delta(dt);
        if (status != running_)
            track.raw({status});
        running_ = status;
        for (std::uint8_t b : data)
            track.raw({b});
    }
    void meta(std::uint32_t dt, std::uint8_t type, std::initializer_list<std::uint8_t> data) {
        track.delta(dt).raw({0xFF, type, int(data.size())});
        for (std::uint8_t b : data)
            track.raw({b});
    }
    smf::Track track;

  private:
    std::uint8_t running_ = 0;
};

// tracks: note tracks (a tempo track comes first); notes: per note track; chordSize 1..3.
std::vector<std::uint8_t> generate(int tracks, int notes, int chordSize, std::uint32_t seed) {
    std::uint32_t state = seed;
    auto next = [&state](std::uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    std::vector<smf::Track> chunks;

    Writer tempo;
    tempo.meta(0, 0x58, {4, 2, 24, 8});
    for (int bar = 0; bar < notes / 4; bar += 16)
        tempo.meta(bar == 0 ? 0 : 16 * 1920, 0x51, {0x07, std::uint8_t(0x00 + next(0x40)), 0x20});
    tempo.meta(0, 0x2F, {});
    chunks.push_back(std::move(tempo.track));

    for (int t = 0; t < tracks; ++t) {
        Writer w;
        const std::uint8_t channel = std::uint8_t(t % 16);
        w.meta(0, 0x03, {'P', 'a', 'r', 't'});
        w.event(0, 0xC0 | channel, {std::uint8_t(next(128))});
        for (int i = 0; i < notes; i += chordSize) {
            std::uint8_t keys[3];
            for (int k = 0; k < chordSize; ++k) {
                keys[k] = std::uint8_t(36 + next(60));
                w.event(0, 0x90 | channel, {keys[k], std::uint8_t(40 + next(80))});
            }
            const std::uint32_t length = 120 * (1 + next(8));
            for (int k = 0; k < chordSize; ++k)
                w.event(k == 0 ? length : 0, 0x90 | channel, {keys[k], 0});
            if (i % 16 == 0)
                w.event(0, 0xB0 | channel, {7, std::uint8_t(next(128))});
            if (i % 64 == 0)
                w.event(0, 0xE0 | channel, {0, std::uint8_t(next(128))});
        }
        w.meta(0, 0x2F, {});
        chunks.push_back(std::move(w.track));
    }

    std::vector<std::uint8_t> file = smf::header(1, int(chunks.size()), 480);
    for (const auto& c : chunks) {
        const auto bytes = smf::chunk("MTrk", c.bytes());
        file.insert(file.end(), bytes.begin(), bytes.end());
    }
    return file;
}

std::vector<std::uint8_t> readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<BenchFile> benchFiles(const fs::path& tempDir) {
    std::vector<BenchFile> files;
    auto add = [&](std::string name, std::vector<std::uint8_t> bytes) {
        fs::path path = tempDir / (name + ".mid");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        files.push_back({std::move(name), path.string(), std::move(bytes), 0});
    };
    add("song-2x900", generate(2, 900, 2, 1));
    add("arrangement-16x4000", generate(16, 4000, 3, 2));
    add("long-1x60000", generate(1, 60000, 1, 3));

    const char* env = std::getenv("TONVALE_ASSETS_DIR");
    fs::path songs = fs::path(env && *env ? env : TONVALE_BUILD_ASSETS_DIR) / "Song";
    std::error_code ec;
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(songs, ec))
        if (entry.path().extension() == ".mid")
            found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    for (const auto& path : found)
        files.push_back({"Song/" + path.filename().string(), path.string(), readAll(path), 0});

    for (auto& f : files)
        f.notes = MidiReader::read(f.bytes).notes.size();
    return files;
}

// ---- benchmark and comparison ----------------------------------------------------------

void readFile(benchmark::State& state, const BenchFile* file) {
    for (auto _ : state) {
        auto midi = MidiReader::read(file->bytes);
        benchmark::DoNotOptimize(midi.notes.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file->bytes.size()));
    state.counters["notes"] = double(file->notes);
}

// Keeps the seconds per read of each benchmark while printing the usual table.
class Recorder : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                seconds[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations);
    }
    std::map<std::string, double> seconds;
};

// Runs the mido timer on the files; returns seconds per read by path (empty when it fails).
std::map<std::string, double> timeMido(const std::vector<BenchFile>& files) {
    std::string command = "/usr/bin/python3 '" MIDO_TIMER_SCRIPT "'";
    for (const auto& f : files)
        command += " '" + f.path + "'";
    std::map<std::string, double> result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        char* end = nullptr;
        double seconds = std::strtod(line, &end);
        std::string path = end && *end == ' ' ? std::string(end + 1) : std::string();
        if (!path.empty() && path.back() == '\n')
            path.pop_back();
        if (!path.empty())
            result[path] = seconds;
    }
    if (pclose(pipe) != 0)
        result.clear();
    return result;
}

} // namespace

int main(int argc, char** argv) {
    bool withMido = true;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-mido") == 0)
            withMido = false;
        else
            args.push_back(argv[i]);
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());

    fs::path tempDir =
        fs::temp_directory_path() / ("tonvale-bench-midi-" + std::to_string(::getpid()));
    fs::create_directories(tempDir);
    std::vector<BenchFile> files = benchFiles(tempDir);
    for (const auto& f : files)
        benchmark::RegisterBenchmark(("read/" + f.name).c_str(), readFile, &f)
            ->Unit(benchmark::kMicrosecond);

    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);

    int status = 0;
    if (withMido) {
        std::printf("\nComparison with python3-mido (mido only parses; it pairs no notes):\n");
        std::map<std::string, double> mido = timeMido(files);
        if (mido.empty()) {
            std::printf("  mido could not be timed (is python3-mido installed?)\n");
            status = 1;
        }
        double oursTotal = 0, midoTotal = 0;
        std::printf("  %-28s %10s %8s %12s %12s %9s\n", "file", "bytes", "notes", "ours us",
                    "mido us", "ratio");
        for (const auto& f : files) {
            auto ours = recorder.seconds.find("read/" + f.name);
            auto theirs = mido.find(f.path);
            if (ours == recorder.seconds.end() || theirs == mido.end())
                continue;
            oursTotal += ours->second;
            midoTotal += theirs->second;
            std::printf("  %-28s %10zu %8zu %12.1f %12.1f %8.0fx\n", f.name.c_str(), f.bytes.size(),
                        f.notes, ours->second * 1e6, theirs->second * 1e6,
                        theirs->second / ours->second);
        }
        if (oursTotal > 0) {
            const double ratio = midoTotal / oursTotal;
            std::printf("  all files: %.0fx faster than mido (goal: at least 50x) %s\n", ratio,
                        ratio >= 50 ? "ok" : "BELOW GOAL");
        }
    }
    fs::remove_all(tempDir);
    benchmark::Shutdown();
    return status;
}
