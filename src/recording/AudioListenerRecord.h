#pragma once
// AudioListenerRecord: the live recorder. While a recording runs, an instance sits on the
// controller's object ("Main Camera") with a tap at the end of the audio engine's output chain,
// so it keeps exactly what the device plays (the reverb too, when it is on); the recording is
// saved as a one-channel 16-bit WAV in "Records" under the private data folder.
//
// Threads: the tap runs on the audio thread. It tests isRunning and its own flag, then appends
// the block to the collected data (RecordBuffer), which never waits, allocates or copies the
// recording there. Everything else is the main thread's. A save may run on a saving thread of
// its own (BeginSaveRecord); while it runs, only that thread touches the collected data, and
// StartRecord waits for it before it empties them.

#include "platform/scene/Behaviour.h"
#include "recording/RecordBuffer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tonvale::audio {
class AudioTap;
}

class AudioListenerRecord : public tonvale::scene::Behaviour {
  public:
    // ---- process-wide state --------------------------------------------------------------------
    // The instance on the controller's object; non-null exactly while a recording runs.
    static inline AudioListenerRecord* Obj = nullptr;
    // Set by the main thread while the tap appends; read by the audio thread.
    static inline std::atomic<bool> isRunning{false};
    // Set by the tap when an append found no room; cleared by the per-frame check.
    static inline std::atomic<bool> isError{false};
    // The collected output: two channels until saved, the saved one-channel values after.
    // Emptied only when the next recording starts.
    static inline RecordBuffer dataList;
    // Bytes of two-channel output a recording may hold; 0 chooses half the machine's memory
    // (the save frees the two-channel data as it mixes them, so it needs about as much again
    // as it frees), at most what one WAV file can hold.
    static inline std::uint64_t MemoryCapBytes = 0;

    // The largest recording a 16-bit WAV file describes: 1,073,741,801 one-channel values.
    static constexpr std::uint64_t MAX_WAV_VALUES = 1073741801ull;

    // Starts a recording: a tap on the controller's object, the old data dropped, memory
    // handed back, then isRunning set.
    static void StartRecord();
    // Stops appending and removes the tap; the data stay for saving.
    static void StopRecord();
    // During a recording, moves the tap behind every filter attached since (the reverb); the
    // recording goes on with no block lost or doubled: isRunning stays set, and the old tap
    // hands over to the new one on the audio thread. Does nothing while idle.
    static void Refresh();
    // Mixes the data down to one channel (once) and writes them to "Records"; returns the file
    // name (no folder). Throws what the writer throws; the data stay, so a second try writes
    // the same values. Main thread, or the saving thread.
    static std::string SaveRecord();

    // ---- saving without holding up the screen ----------------------------------------------
    struct SaveOutcome {
        bool saved = false;
        std::string name;  // the file name, when saved
        std::string error; // why not, when not
    };
    // Starts SaveRecord on a saving thread at the engine's current rate. Does nothing while a
    // save is running.
    static void BeginSaveRecord();
    static bool IsSaving();
    // 0..100 while saving.
    static int SaveProgress();
    // The outcome once the save has finished (the thread is then joined), else nothing.
    static std::optional<SaveOutcome> TakeSaveOutcome();

    // Frames the last recording lost because the main thread did not keep up.
    static std::uint64_t DroppedFrames() { return dataList.droppedFrames(); }

    // Launch values (tests): waits for a save, removes nothing from the scene.
    static void resetToLaunchValues();

    AudioListenerRecord() = default;
    AudioListenerRecord(const AudioListenerRecord&) = delete;
    AudioListenerRecord& operator=(const AudioListenerRecord&) = delete;
    ~AudioListenerRecord() override;

    // The per-frame check: takes what the tap collected, and reports a memory error to the
    // controller.
    void update() override;

  private:
    static std::uint64_t capValues();
    static std::string saveAt(int sampleRate);
    static void waitForSave();
    // Puts a new tap at the end of the chain, appending to `session`. With `handOver`, the
    // current tap keeps appending until the new one has heard its first block and taken over
    // (see the tap's callback); without, the current tap goes at once.
    void bindTap(std::shared_ptr<RecordBuffer::Session> session, bool handOver);
    // Takes every tap of this instance out of the chain.
    void unbindTap();
    void detach(const std::shared_ptr<tonvale::audio::AudioTap>& tap);

    std::shared_ptr<RecordBuffer::Session> session_;
    std::shared_ptr<tonvale::audio::AudioTap> tap_;
    std::uint64_t tapNumber_ = 0;
    // Taps replaced by Refresh, still in the chain until the new tap has taken over.
    std::vector<std::shared_ptr<tonvale::audio::AudioTap>> retiring_;
};
