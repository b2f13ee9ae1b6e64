#include "recording/AudioListenerRecord.h"

#include "keyboard/Marimba.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/SystemMemory.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioTap.h"
#include "platform/scene/SceneObject.h"
#include "recording/WavUtility.h"
#include "shell/Main.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <thread>

namespace {

// The saving thread and what it hands back. Main thread only, except the fields the thread
// itself writes before it sets `finished`.
struct SaveJob {
    std::thread thread;
    std::atomic<bool> finished{false};
    std::atomic<int> percent{0}; // of the mix-down, the longer part of a save
    bool pending = false;        // begun, outcome not taken yet
    AudioListenerRecord::SaveOutcome outcome;
    // Quitting during a save lets the file be finished (and leaves no thread to terminate on).
    ~SaveJob() {
        if (thread.joinable())
            thread.join();
    }
};
SaveJob& saveJob() {
    static SaveJob job;
    return job;
}

int outputSampleRate() {
    // A recording is saved at the rate the engine runs when it is saved; without an engine
    // (nothing was heard) the export rate.
    tonvale::audio::AudioEngine* engine = tonvale::platform().audio;
    return engine ? engine->outputSampleRate() : 44100;
}

} // namespace

// ---- recording --------------------------------------------------------------------------------

std::uint64_t AudioListenerRecord::capValues() {
    std::uint64_t bytes = MemoryCapBytes;
    if (bytes == 0) {
        const std::uint64_t physical = tonvale::memory::physicalBytes();
        bytes = physical > 0 ? physical / 2 : (std::uint64_t(2) << 30);
    }
    // In values collected: two per frame, and each pair becomes one value of the file.
    return std::min(bytes / sizeof(float), 2 * MAX_WAV_VALUES);
}

void AudioListenerRecord::StartRecord() {
    waitForSave();
    if (!Obj && Marimba::MainObj)
        Obj = &Marimba::MainObj->gameObject().addComponent<AudioListenerRecord>();
    isRunning.store(false, std::memory_order_release);
    // The old data go before the new session's blocks are allocated, and the memory they held
    // goes back to the system, so the recording starts with as much room as there is.
    dataList.clear();
    tonvale::memory::releaseFreedMemory();
    auto session = dataList.begin(capValues());
    if (Obj)
        Obj->bindTap(std::move(session), false);
    isError.store(false, std::memory_order_release);
    isRunning.store(true, std::memory_order_release);
}

void AudioListenerRecord::StopRecord() {
    isRunning.store(false, std::memory_order_release);
    if (Obj) {
        Obj->unbindTap();
        Obj->gameObject().removeComponent(*Obj);
        Obj = nullptr;
    }
    // Waits, at most, for a block the audio thread is appending right now.
    dataList.finish();
    if (const std::uint64_t lost = dataList.droppedFrames(); lost > 0) {
        tonvale::files::debugLog(
            "AudioListenerRecord: the recording lost " + std::to_string(lost) + " frames (" +
            std::to_string(dataList.droppedBlocks()) +
            " dropped blocks): the main thread did not keep up with the output");
    }
}

void AudioListenerRecord::Refresh() {
    if (!Obj)
        return;
    Obj->bindTap(Obj->session_, true);
}

void AudioListenerRecord::bindTap(std::shared_ptr<RecordBuffer::Session> session, bool handOver) {
    if (handOver && tap_) {
        retiring_.push_back(std::move(tap_));
    } else {
        unbindTap();
    }
    session_ = std::move(session);
    tonvale::audio::AudioEngine* engine = tonvale::platform().audio;
    if (!engine || !session_)
        return;
    static std::uint64_t taps = 0;
    tapNumber_ = ++taps;
    // Audio thread: a flag test, the owner test and one append that copies the block into a
    // pool block.
    //
    // Handing over: the old tap was attached before the new one, so it runs earlier in every
    // block. The first block the new tap hears has therefore been appended by the old tap
    // already; the new tap takes ownership there without appending it, and appends from the
    // next block on, when the old tap no longer owns the recording. No block is appended twice,
    // and none is left out while the engine takes the new tap in. A new session has no owner:
    // its first tap appends from its first block.
    tap_ = std::make_shared<tonvale::audio::AudioTap>(
        [session = session_, me = tapNumber_](std::span<const float> data, int) {
            if (!isRunning.load(std::memory_order_acquire))
                return;
            const std::uint64_t owner = session->owner.load(std::memory_order_acquire);
            if (owner != me) {
                if (owner > me)
                    return; // a newer tap has taken over; this one is on its way out
                session->owner.store(me, std::memory_order_release);
                if (owner != 0)
                    return;
            }
            if (!session->append(data.data(), data.size()))
                isError.store(true, std::memory_order_release);
        });
    engine->attachFilter(tap_);
}

void AudioListenerRecord::detach(const std::shared_ptr<tonvale::audio::AudioTap>& tap) {
    if (tap) {
        if (tonvale::audio::AudioEngine* engine = tonvale::platform().audio)
            engine->detachFilter(tap);
    }
}

void AudioListenerRecord::unbindTap() {
    for (const auto& old : retiring_)
        detach(old);
    retiring_.clear();
    detach(tap_);
    tap_.reset();
}

AudioListenerRecord::~AudioListenerRecord() {
    unbindTap();
    if (Obj == this) {
        Obj = nullptr;
        isRunning.store(false, std::memory_order_release);
    }
}

void AudioListenerRecord::update() {
    if (Obj != this)
        return;
    // Taps replaced by Refresh go once the newest has taken over.
    if (!retiring_.empty() && session_ &&
        session_->owner.load(std::memory_order_acquire) == tapNumber_) {
        for (const auto& old : retiring_)
            detach(old);
        retiring_.clear();
    }
    if (!dataList.collect())
        isError.store(true, std::memory_order_release);
    if (isError.load(std::memory_order_acquire)) {
        if (Marimba::MainObj)
            Marimba::MainObj->_on_MemoryErrorInRecord();
        isError.store(false, std::memory_order_release);
    }
}

// ---- saving -----------------------------------------------------------------------------------

std::string AudioListenerRecord::saveAt(int sampleRate) {
    dataList.mixToMono(&saveJob().percent);
    std::optional<std::string> path;
    WavUtility::FromMonoAudioClip(dataList.monoValues(), sampleRate, path, true, "Records",
                                  std::nullopt, std::nullopt);
    return std::filesystem::path(path.value_or("")).filename().string();
}

std::string AudioListenerRecord::SaveRecord() {
    waitForSave();
    return saveAt(outputSampleRate());
}

void AudioListenerRecord::BeginSaveRecord() {
    if (IsSaving())
        return;
    waitForSave();
    SaveJob& job = saveJob();
    job.finished.store(false, std::memory_order_relaxed);
    job.percent.store(0, std::memory_order_relaxed);
    job.outcome = {};
    job.pending = true;
    const int rate = outputSampleRate();
    job.thread = std::thread([&job, rate] {
        try {
            job.outcome.name = saveAt(rate);
            job.outcome.saved = true;
        } catch (const std::exception& e) {
            job.outcome.error = e.what();
        } catch (...) {
            job.outcome.error = "unknown error";
        }
        job.finished.store(true, std::memory_order_release);
    });
}

bool AudioListenerRecord::IsSaving() {
    SaveJob& job = saveJob();
    return job.thread.joinable() && !job.finished.load(std::memory_order_acquire);
}

int AudioListenerRecord::SaveProgress() {
    // The mix-down is most of the work; the last tenth is converting and writing the file.
    return saveJob().percent.load(std::memory_order_relaxed) * 9 / 10;
}

std::optional<AudioListenerRecord::SaveOutcome> AudioListenerRecord::TakeSaveOutcome() {
    SaveJob& job = saveJob();
    if (!job.pending || (job.thread.joinable() && !job.finished.load(std::memory_order_acquire)))
        return std::nullopt;
    if (job.thread.joinable())
        job.thread.join();
    job.pending = false;
    return std::move(job.outcome);
}

void AudioListenerRecord::waitForSave() {
    SaveJob& job = saveJob();
    if (job.thread.joinable())
        job.thread.join();
}

void AudioListenerRecord::resetToLaunchValues() {
    waitForSave();
    saveJob().outcome = {};
    saveJob().pending = false;
    Obj = nullptr;
    isRunning.store(false);
    isError.store(false);
    dataList.clear();
    MemoryCapBytes = 0;
}
