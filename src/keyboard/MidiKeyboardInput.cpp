/*
 * Drains the platform's waiting note messages into one reused buffer each frame, decides once
 * whether the keyboard accepts notes, then plays the messages in the order taken. What carries
 * over between frames is held_, which ties each release to a tap that got through.
 */
#include "keyboard/MidiKeyboardInput.h"

#include "keyboard/Marimba.h"
#include "keyboard/MarimbaBar.h"
#include "keyboard/MarimbaKeyboard.h"
#include "platform/MidiInput.h"
#include "platform/Platform.h"

#include <algorithm>

float MidiKeyboardInput::velocityScale(int velocity) {
    return float(std::clamp(velocity, 0, 127)) / 127.0f;
}

// Room for a chord-heavy frame, so the frames that follow allocate nothing.
MidiKeyboardInput::MidiKeyboardInput() {
    messages_.reserve(64);
}

// Only the base is copied, so the copy starts with no held notes and an empty buffer.
MidiKeyboardInput::MidiKeyboardInput(const MidiKeyboardInput& other) : Behaviour(other) {
    messages_.reserve(64);
}

void MidiKeyboardInput::update() {
    tonvale::MidiInput* input = tonvale::platform().midiInput;
    if (!input)
        return;
    messages_.clear();
    input->takeMessages(messages_);
    if (messages_.empty())
        return;
    // Asked once per batch and only when there is one, since it may walk every bar.
    keyboardOpen_ = isKeyboardOpenToFingers();
    for (const tonvale::MidiNoteMessage& m : messages_)
        handle(m);
}

bool MidiKeyboardInput::isKeyboardOpenToFingers() {
    if (!Marimba::KeyboardObj || !Marimba::KeyboardObj->bars)
        return false;
    for (const MarimbaBar* bar : *Marimba::KeyboardObj->bars) {
        if (bar && bar->isOpenToFingers())
            return true;
    }
    return false;
}

void MidiKeyboardInput::handle(const tonvale::MidiNoteMessage& message) {
    MarimbaBar* bar = Marimba::KeyboardObj ? Marimba::KeyboardObj->barOf(message.note) : nullptr;
    if (!bar)
        return;
    // A bar was found, so the note is at least 48 and the index cannot be negative.
    bool& held = held_[std::size_t(message.note)];
    if (message.isNoteOn()) {
        if (!keyboardOpen_)
            return;
        held = true;
        bar->tap(velocityScale(message.velocity));
    } else if (held) {
        // A note-off without its note-on (the controller was on before the app) lets go of
        // nothing.
        held = false;
        // Releases ignore keyboardOpen_, so a note struck before a dialog opened can still let go.
        bar->release();
    }
}
