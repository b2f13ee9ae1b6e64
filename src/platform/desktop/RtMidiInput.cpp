#include "platform/desktop/RtMidiInput.h"

#include <RtMidi.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>

namespace tonvale::desktop {

namespace {

constexpr const char* CLIENT_NAME = "Tonvale";
constexpr const char* SEQUENCER_DEVICE = "/dev/snd/seq";

std::int64_t steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Errors of a port's own thread (a port that vanished mid-read, an overflowing buffer) would
// otherwise go to standard error on every occurrence; the next rescan drops a dead port anyway.
void quietErrors(RtMidiError::Type, const std::string&, void*) {}

} // namespace

RtMidiInput::RtMidiInput(bool watchPorts) {
    if (watchPorts)
        watcher_ = std::thread([this] { watch(); });
}

RtMidiInput::~RtMidiInput() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (watcher_.joinable())
        watcher_.join();
}

void RtMidiInput::takeMessages(std::vector<MidiNoteMessage>& out) {
    MidiNoteMessage m;
    while (queue_.pop(m))
        out.push_back(m);
}

void RtMidiInput::receive(const unsigned char* bytes, std::size_t size) noexcept {
    if (auto note = MidiNoteMessage::fromBytes(bytes, size, steadyNanoseconds()))
        queue_.push(*note);
}

void RtMidiInput::onMessage(double, std::vector<unsigned char>* message, void* self) {
    if (message)
        static_cast<RtMidiInput*>(self)->receive(message->data(), message->size());
}

std::vector<std::string> RtMidiInput::openPorts() const {
    std::lock_guard lock(mutex_);
    return openNames_;
}

void RtMidiInput::watch() {
    for (;;) {
        rescan();
        std::unique_lock lock(mutex_);
        if (wake_.wait_for(lock, std::chrono::milliseconds(RESCAN_MILLISECONDS),
                           [this] { return stop_; }))
            break;
    }
    // Closing a port joins its thread, so no callback runs into a queue that is gone.
    ports_.clear();
    lister_.reset();
}

void RtMidiInput::rescan() {
    if (!lister_) {
        // Without the sequencer device RtMidi would print an error on every try.
        if (::access(SEQUENCER_DEVICE, R_OK | W_OK) != 0) {
            if (!reportedNoSequencer_)
                std::cerr << "tonvale: no MIDI sequencer (" << SEQUENCER_DEVICE
                          << "); MIDI controllers are not heard\n";
            reportedNoSequencer_ = true;
            return;
        }
        try {
            lister_ = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, CLIENT_NAME);
            lister_->setErrorCallback(&quietErrors, nullptr);
        } catch (const RtMidiError& e) {
            if (!reportedNoSequencer_)
                std::cerr << "tonvale: the MIDI sequencer refused a client (" << e.getMessage()
                          << "); MIDI controllers are not heard\n";
            reportedNoSequencer_ = true;
            return;
        }
    }

    std::vector<std::string> present;
    const unsigned count = lister_->getPortCount();
    for (unsigned i = 0; i < count; ++i)
        present.push_back(lister_->getPortName(i));

    // Ports that went away: closing one joins its thread.
    std::erase_if(ports_, [&](const Port& p) {
        return std::find(present.begin(), present.end(), p.name) == present.end();
    });

    for (unsigned i = 0; i < present.size(); ++i) {
        const std::string& name = present[i];
        if (name.empty() || std::any_of(ports_.begin(), ports_.end(),
                                        [&](const Port& p) { return p.name == name; }))
            continue;
        try {
            auto in = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, CLIENT_NAME);
            in->setErrorCallback(&quietErrors, nullptr);
            // The callback before the port opens, so no message waits in RtMidi's own queue.
            in->setCallback(&RtMidiInput::onMessage, this);
            // The list may have changed since it was read: open the port only if index i still
            // names it.
            if (in->getPortName(i) != name)
                continue;
            in->openPort(i, "Tonvale input");
            if (in->isPortOpen())
                ports_.push_back({name, std::move(in)});
        } catch (const RtMidiError&) {
            // A port that cannot be opened now is tried again at the next rescan.
        }
    }

    std::vector<std::string> names;
    for (const Port& p : ports_)
        names.push_back(p.name);
    std::lock_guard lock(mutex_);
    openNames_ = std::move(names);
}

} // namespace tonvale::desktop
