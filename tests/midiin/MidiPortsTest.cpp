// Real ports of the ALSA sequencer, made by this test as virtual ports: picked up while the input
// runs, heard, and dropped when they go away. Needs /dev/snd/seq, which containers usually lack.
#include "platform/desktop/RtMidiInput.h"

#include <RtMidi.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

using tonvale::MidiNoteMessage;
using tonvale::desktop::RtMidiInput;

// Waits up to `seconds` (the input reads the port list once a second) for `done`.
bool within(double seconds, const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

bool lists(const RtMidiInput& input, const std::string& port) {
    const auto names = input.openPorts();
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return n.find(port) != std::string::npos; });
}

TEST(MidiPortsTest, PortsComeAndGoWhileTheInputRuns) {
    if (::access("/dev/snd/seq", R_OK | W_OK) != 0)
        GTEST_SKIP() << "no ALSA sequencer here (/dev/snd/seq): the ports cannot be made";
    RtMidiInput input;
    std::vector<MidiNoteMessage> got;
    auto takeNote = [&](int note, int velocity) {
        return within(2.0, [&] {
            input.takeMessages(got);
            return std::any_of(got.begin(), got.end(), [&](const MidiNoteMessage& m) {
                return m.note == note && m.velocity == velocity;
            });
        });
    };

    for (const std::string port : {"Tonvale test keys", "Tonvale test keys again"}) {
        auto out = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, "Tonvale test");
        out->openVirtualPort(port);
        ASSERT_TRUE(within(3.0, [&] { return lists(input, port); })) << port;

        const std::vector<unsigned char> on{0x90, 60, 100}, off{0x80, 60, 0};
        out->sendMessage(&on);
        out->sendMessage(&off);
        EXPECT_TRUE(takeNote(60, 100)) << port;
        EXPECT_TRUE(takeNote(60, 0)) << port;
        got.clear();

        // Unplugged: the port closes at the next look at the list, and nothing breaks.
        out.reset();
        EXPECT_TRUE(within(3.0, [&] { return !lists(input, port); })) << port;
        input.takeMessages(got);
    }
}

} // namespace
