#pragma once
// MidiRig: the app's whole scene on the keyboard rig (SongRig), with a MIDI input that no
// sequencer feeds: the tests hand it the bytes a port would deliver, through the very entry
// point and queue the real ports use.

#include "SongRig.h"

#include "platform/desktop/RtMidiInput.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace tonvale::test {

class MidiRig : public SongRig {
  protected:
    desktop::RtMidiInput midi{/*watchPorts=*/false};

    void SetUp() override {
        SongRig::SetUp();
        platform().midiInput = &midi;
        dismissWelcomeCard();
    }

    // One MIDI message as a port delivers it.
    void send(std::initializer_list<unsigned char> bytes) {
        const std::vector<unsigned char> message(bytes);
        midi.receive(message.data(), message.size());
    }
    void noteOn(int note, int velocity = 100) {
        send({0x90, (unsigned char)note, (unsigned char)velocity});
    }
    void noteOff(int note) { send({0x80, (unsigned char)note, 64}); }

    // The loudest output sample over the next `seconds`.
    float peak(float seconds = 0.1f) {
        float p = 0.0f;
        for (float v : rig.renderLeft(int(seconds * KeyboardRig::RATE)))
            p = std::max(p, std::fabs(v));
        return p;
    }
    // Half a second, for the scene (so the next note starts a new roll chain) and for the
    // output (the synthetic bank's quarter-second tones end).
    void silence() {
        rig.frame(0.5f);
        rig.renderLeft(KeyboardRig::RATE / 2);
    }
};

} // namespace tonvale::test
