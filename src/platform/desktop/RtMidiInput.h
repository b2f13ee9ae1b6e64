#pragma once
// RtMidiInput: every input port of the ALSA sequencer plays into the app, through RtMidi.
//
// A watcher thread lists the ports about once a second (opening the sequencer client takes
// milliseconds, far too long for a frame) and opens the new ones and closes those that went
// away, so controllers plugged in or out while the app runs are followed without a restart.
// Each open port has its own RtMidi thread, which turns note messages into MidiNoteMessages on
// one shared lock-free queue; takeMessages() empties it on the main thread. Without a sequencer
// (no /dev/snd/seq, as in a container) no port ever opens and nothing is delivered.
//
// Threads: the constructor, the destructor and takeMessages() on the main thread; receive() on
// any thread; openPorts() anywhere.

#include "platform/MidiInput.h"
#include "platform/MidiMessageQueue.h"

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class RtMidiIn;

namespace tonvale::desktop {

class RtMidiInput final : public MidiInput {
  public:
    // How often the port list is read again.
    static constexpr int RESCAN_MILLISECONDS = 1000;

    // `watchPorts` false opens no port and starts no thread: only receive() feeds the queue
    // (tests and benchmarks, which inject what a port would deliver).
    explicit RtMidiInput(bool watchPorts = true);
    ~RtMidiInput() override;
    RtMidiInput(const RtMidiInput&) = delete;
    RtMidiInput& operator=(const RtMidiInput&) = delete;

    void takeMessages(std::vector<MidiNoteMessage>& out) override;

    // One complete MIDI message as a port delivers it; note messages are stamped with the
    // steady clock and queued, everything else is dropped. Any thread; what every open port's
    // callback calls.
    void receive(const unsigned char* bytes, std::size_t size) noexcept;

    // The names of the ports open now (as the sequencer lists them). Any thread.
    std::vector<std::string> openPorts() const;
    // Messages lost because the main thread fell a whole queue behind.
    std::size_t dropped() const { return queue_.dropped(); }

  private:
    struct Port {
        std::string name;
        std::unique_ptr<RtMidiIn> in;
    };
    void watch();
    void rescan();
    static void onMessage(double seconds, std::vector<unsigned char>* message, void* self);

    MidiMessageQueue queue_;

    // Owned by the watcher thread, apart from the list of names.
    std::unique_ptr<RtMidiIn> lister_;
    std::vector<Port> ports_;
    bool reportedNoSequencer_ = false;

    mutable std::mutex mutex_; // guards openNames_ and stop_
    std::condition_variable wake_;
    std::vector<std::string> openNames_;
    bool stop_ = false;
    std::thread watcher_;
};

} // namespace tonvale::desktop
