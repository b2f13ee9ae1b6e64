// The hand-off from the MIDI ports' threads to the main thread: which bytes make a note
// message, a queue that fills up, and several ports pushing at once.
#include "platform/MidiMessageQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

using tonvale::MidiMessageQueue;
using tonvale::MidiNoteMessage;

// The bytes of one message as a port delivers them.
TEST(MidiNoteMessageTest, NoteMessagesAndNothingElse) {
    struct Case {
        std::vector<unsigned char> bytes;
        bool isNote;
        int note, velocity;
    };
    const Case cases[] = {
        {{0x90, 60, 100}, true, 60, 100}, {{0x9F, 0, 1}, true, 0, 1},
        {{0x80, 61, 64}, true, 61, 0},    {{0x90, 62, 0}, true, 62, 0}, // note-on at 0 is an off
        {{0xB0, 7, 100}, false, 0, 0},    {{0xF8}, false, 0, 0},
        {{0x90, 60}, false, 0, 0},        {{0x90, 200, 100}, false, 0, 0},
        {{}, false, 0, 0},
    };
    for (const Case& c : cases) {
        const auto m = MidiNoteMessage::fromBytes(c.bytes.data(), c.bytes.size());
        ASSERT_EQ(m.has_value(), c.isNote) << int(c.bytes.empty() ? 0 : c.bytes[0]);
        if (m) {
            EXPECT_EQ(m->note, c.note);
            EXPECT_EQ(m->velocity, c.velocity);
        }
    }
}

// A full queue drops what does not fit (and counts it) and keeps the order of what it holds.
TEST(MidiMessageQueueTest, AFullQueueDropsTheNewest) {
    auto queue = std::make_unique<MidiMessageQueue>();
    for (std::size_t i = 0; i < MidiMessageQueue::CAPACITY + 3; ++i)
        queue->push({int(i % 128), int(1 + i % 127), std::int64_t(i)});
    EXPECT_EQ(queue->dropped(), 3u);
    MidiNoteMessage m;
    for (std::size_t i = 0; i < MidiMessageQueue::CAPACITY; ++i) {
        ASSERT_TRUE(queue->pop(m));
        ASSERT_EQ(m.receivedNs, std::int64_t(i));
    }
    EXPECT_FALSE(queue->pop(m));
    EXPECT_TRUE(queue->push({60, 100, 7})); // room again after a whole lap
    ASSERT_TRUE(queue->pop(m));
    EXPECT_EQ(m.receivedNs, 7);
}

// Four ports' threads pushing at once while the main thread takes: every message arrives once,
// each port's in the order it sent them.
TEST(MidiMessageQueueTest, SeveralPortsAtOnce) {
    constexpr int PORTS = 4, EACH = 20000;
    auto queue = std::make_unique<MidiMessageQueue>();
    std::vector<std::thread> ports;
    for (int p = 0; p < PORTS; ++p)
        ports.emplace_back([&, p] {
            for (int i = 0; i < EACH; ++i)
                while (!queue->push({p, 1, std::int64_t(i)}))
                    std::this_thread::yield();
        });
    std::vector<std::int64_t> next(PORTS, 0);
    int received = 0;
    MidiNoteMessage m;
    while (received < PORTS * EACH) {
        if (!queue->pop(m))
            continue;
        ASSERT_EQ(m.receivedNs, next[std::size_t(m.note)]) << "port " << m.note;
        ++next[std::size_t(m.note)];
        ++received;
    }
    for (auto& t : ports)
        t.join();
    EXPECT_FALSE(queue->pop(m));
}

} // namespace
