// A MIDI controller plays the bars: what a note-on does, what its velocity does, which notes and
// messages are ignored, and a note-on during a song. The messages go in where a port's own
// callback puts them.
#include "MidiRig.h"

#include "keyboard/MidiKeyboardInput.h"
#include "platform/MidiMessageQueue.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using tonvale::MidiMessageQueue;
using tonvale::MidiNoteMessage;

class MidiKeyboardTest : public tonvale::test::MidiRig {};

// Nothing is played before the frame that takes the message; then the bar sounds, animates and
// shows its mallet as under a finger, and sounds as loud as a finger's strike at velocity 127:
// the synthetic tone's 0.5 at bar 60's strike volume 0.6 - 12 x 0.6 / 80 = 0.51.
TEST_F(MidiKeyboardTest, ANoteOnStrikesItsBarAsAFingerDoes) {
    MarimbaBar& b = bar(60);
    noteOn(60, 127);
    EXPECT_FALSE(b.isAnimation);
    EXPECT_EQ(peak(0.02f), 0.0f);

    rig.frame();
    EXPECT_TRUE(b.isAnimation);
    EXPECT_NE(b.mallet, nullptr);
    EXPECT_EQ(MarimbaBar::CurrentMidi, 60);
    const float byNote = peak();
    EXPECT_NEAR(byNote, 0.5f * 0.51f, 0.005f);

    silence();
    strike(60);
    rig.frame();
    EXPECT_NEAR(peak(), byNote, 1e-4f);
}

// Velocity scales the strike's volume in proportion; 127 is the full volume.
TEST_F(MidiKeyboardTest, VelocityScalesTheStrike) {
    noteOn(72, 127);
    rig.frame();
    const float full = peak();
    ASSERT_GT(full, 0.1f);
    for (int velocity : {100, 64, 20, 1}) {
        silence();
        noteOn(72, velocity);
        rig.frame();
        EXPECT_NEAR(peak() / full, float(velocity) / 127.0f, 0.005f) << "velocity " << velocity;
    }
}

// Notes the keyboard has no bar for, and messages that are no notes, play nothing; any channel's
// notes play.
TEST_F(MidiKeyboardTest, OnlyNotesOfTheKeyboardPlay) {
    for (int note : {0, 47, 90, 127})
        noteOn(note, 127);
    send({0xB0, 60, 127});       // control change
    send({0xC0, 60});            // program change
    send({0xE0, 0, 64});         // pitch bend
    send({0x90, 60});            // cut short
    send({0xA0, 60, 100});       // key pressure
    rig.frame();
    EXPECT_EQ(peak(), 0.0f);
    EXPECT_EQ(MarimbaBar::CurrentMidi, 48);
    for (int midi = 48; midi <= 89; ++midi)
        EXPECT_FALSE(bar(midi).isAnimation) << midi;

    send({0x99, 89, 127}); // channel 10, the top bar
    rig.frame();
    EXPECT_TRUE(bar(89).isAnimation);
    EXPECT_GT(peak(), 0.1f);
}

// The roll chain counts notes as it counts touches: the third of three notes 0.1 s apart adds
// the roll, note-offs between them or not.
TEST_F(MidiKeyboardTest, QuickNotesAddTheRollOnTheThird) {
    MarimbaBar& b = bar(64);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(b.Sounds[1]->isPlaying()) << "before note " << i + 1;
        noteOn(64);
        rig.frame(0.05f);
        noteOff(64);
        rig.frame(0.05f);
    }
    EXPECT_TRUE(b.Sounds[1]->isPlaying());
}

// During a song a note-on is a strike the song matches: the waiting chord is done and the clock
// runs again. Its note-off lets go of the bar, which is when the keyboard scrolls to a chord a
// wrong note left waiting.
TEST_F(MidiKeyboardTest, ANoteOnCompletesTheWaitingChord) {
    load(tonvale::test::songOf({{0, 60, 0}, {0, 86, 0}, {480, 62, 0}}));
    choosePlayMode(0);
    play();
    advance(1.0f);
    ASSERT_FALSE(builder->isTimerStart);

    noteOn(60);
    rig.frame();
    EXPECT_EQ(chordMidis(0), (std::vector<int>{86}));
    EXPECT_FALSE(builder->isTimerStart);
    EXPECT_TRUE(MarimbaBar::TriggerScrollMarimbaAfterPointerExit);
    main->positionScrollBar->setValue(0.0f); // the player looks away from 86
    noteOff(60);
    rig.frame();
    EXPECT_FALSE(MarimbaBar::TriggerScrollMarimbaAfterPointerExit);
    EXPECT_GT(main->positionScrollBar->value(), 0.5f); // back to 86, near the top

    noteOn(86);
    rig.frame();
    EXPECT_EQ(chordMidis(0), (std::vector<int>{62}));
    EXPECT_TRUE(builder->isTimerStart);
}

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
