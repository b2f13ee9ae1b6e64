// libFuzzer target: the MIDI reader either refuses the bytes with a MidiError or gives notes and
// a tempo map that keep their promises. Anything else (a crash, another exception, a hang,
// unbounded memory) is a finding.

#include "platform/midi/MidiError.h"
#include "platform/midi/MidiReader.h"

#include <cstddef>
#include <cstdint>

using namespace tonvale::midi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MidiFile file;
    try {
        file = MidiReader::read(std::span<const std::uint8_t>(data, size));
    } catch (const MidiError&) {
        return 0;
    }
    std::int64_t lastTick = 0;
    std::int64_t lastMicros = 0;
    for (const MidiNote& note : file.notes) {
        if (note.startTick < lastTick || note.lengthTicks < 0 || note.number < 0 ||
            note.number > 127 || note.channel < 0 || note.channel > 15)
            __builtin_trap();
        const std::int64_t micros = file.tempoMap.microsecondsAt(note.startTick);
        if (micros < lastMicros)
            __builtin_trap(); // time never runs backwards
        const NoteFraction length = file.tempoMap.wholeNoteFraction(note);
        if (length.denominator <= 0 || length.numerator < 0)
            __builtin_trap();
        lastTick = note.startTick;
        lastMicros = micros;
    }
    if (!(file.tempoMap.bpmAtTickZero() > 0.0))
        __builtin_trap();
    return 0;
}
