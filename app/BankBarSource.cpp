#include "BankBarSource.h"

#include "keyboard/MarimbaBar.h"
#include "platform/Cores.h"
#include "platform/WavFormat.h"
#include "platform/audio/Resources.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace tonvale::app {

namespace {
constexpr bool onKeyboard(int midi) {
    return midi >= MarimbaBar::MIDI_C3 && midi <= MarimbaBar::MIDI_F6;
}
// Enough threads to hide the file reads and decoding behind each other; more only contend.
constexpr unsigned MAX_THREADS = 8;
} // namespace

namespace {

// Bank sample `path` as the renderer takes it. The banks are 16-bit PCM: the file is mapped and
// its values are mixed from there as they stand, with no decoding pass and no copy. Any other
// layout goes through the app's decoder and sample, as floats.
SongRenderer::SampleData readSample(const std::filesystem::path& root, const std::string& path,
                                    BankBarSource::SampleFile& held) {
    static_assert(std::endian::native == std::endian::little,
                  "the file's little-endian values are used in place");
    const std::filesystem::path file = Resources::locateSample(root, path);
    held.mapped = MappedFile(file.string());
    if (held.mapped.ok()) {
        const std::span<const std::uint8_t> bytes = held.mapped.bytes();
        try {
            const wav::Layout layout = wav::parse(bytes);
            const wav::Format& f = layout.format;
            // The mapping starts on a page, so an even offset is a 16-bit word's place.
            if (f.code == wav::FORMAT_PCM && f.bitsPerSample == 16 && f.channels > 0 &&
                f.sampleRate > 0 && layout.dataOffset % 2 == 0) {
                const std::size_t frames = layout.dataBytes / (2u * f.channels);
                return {std::span<const std::int16_t>(
                            reinterpret_cast<const std::int16_t*>(bytes.data() + layout.dataOffset),
                            frames * f.channels),
                        f.channels};
            }
        } catch (const wav::FormatError&) {
            // The decoder below says what is wrong with it.
        }
    }
    held.mapped = MappedFile();
    const audio::SamplePtr sample = Resources::loadSampleFile(file, path);
    held.floats = sample->data();
    return {std::span<const float>(held.floats), sample->channels()};
}

} // namespace

std::unique_ptr<BankBarSource::Loaded>
BankBarSource::load(int midi, const std::filesystem::path& root) const {
    auto l = std::make_unique<Loaded>();
    l->bar.strike = readSample(root, MarimbaBar::strikeSamplePath(midi, type_), l->strike);
    // Only the marimba and the xylophone have roll samples; the others roll on the strike.
    l->bar.roll = type_ <= 1 ? readSample(root, MarimbaBar::rollSamplePath(midi, type_), l->roll)
                             : l->bar.strike;
    const MarimbaBar::Volumes v = MarimbaBar::volumesFor(midi, type_);
    l->bar.volYarnRightHand = v.yarnRight;
    l->bar.volYarnLeftHand = v.yarnLeft;
    l->bar.volRollRightHand = v.rollRight;
    l->bar.volRollLeftHand = v.rollLeft;
    return l;
}

void BankBarSource::preload(const std::vector<int>& midis) {
    std::vector<int> todo;
    for (int midi : midis) {
        if (onKeyboard(midi) && !bars_[std::size_t(midi - MarimbaBar::MIDI_C3)] &&
            std::find(todo.begin(), todo.end(), midi) == todo.end())
            todo.push_back(midi);
    }
    if (todo.empty())
        return;
    // The root is found here, on the calling thread: finding it reads the platform's state.
    const std::filesystem::path root = Resources::root();
    std::vector<std::unique_ptr<Loaded>> loaded(todo.size());
    std::atomic<std::size_t> next{0};
    std::mutex failureLock;
    std::exception_ptr failure;
    auto work = [&] {
        for (std::size_t i; (i = next++) < todo.size();) {
            try {
                loaded[i] = load(todo[i], root);
            } catch (...) {
                std::lock_guard<std::mutex> lock(failureLock);
                if (!failure)
                    failure = std::current_exception();
            }
        }
    };
    const unsigned threads =
        std::min<unsigned>({MAX_THREADS, unsigned(usableCores()), unsigned(todo.size())});
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
    for (std::size_t i = 0; i < todo.size(); ++i)
        bars_[std::size_t(todo[i] - MarimbaBar::MIDI_C3)] = std::move(loaded[i]);
}

const SongRenderer::Bar* BankBarSource::bar(int midi) {
    if (!onKeyboard(midi))
        return nullptr;
    if (!bars_[std::size_t(midi - MarimbaBar::MIDI_C3)])
        preload({midi});
    return &bars_[std::size_t(midi - MarimbaBar::MIDI_C3)]->bar;
}

} // namespace tonvale::app
