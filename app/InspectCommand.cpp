/*
 * Reads one MIDI file and prints its header, first tempo and notes as lines of text. The text is
 * built whole in memory before anything is written, so a file the reader rejects gives an error
 * line and no partial listing. The entry point without streams only passes the standard ones to
 * the other.
 */
#include "InspectCommand.h"

#include "platform/midi/MidiError.h"
#include "platform/midi/MidiReader.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

using tonvale::midi::MidiFile;

// A 64-bit integer takes at most 20 characters with its sign, so 24 are enough and only the end
// pointer is needed.
template <typename T> void appendNumber(std::string& text, T value) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.append(digits, end);
}

std::string describe(const MidiFile& file) {
    std::string text;
    // A rough size, to spare regrowing for each note; a longer text still fits.
    text.reserve(64 + file.notes.size() * 32);
    text += "format ";
    appendNumber(text, file.format);
    text += " tracks ";
    appendNumber(text, file.tracks);
    text += " division ";
    if (file.division.isSmpte()) {
        text += "smpte:";
        appendNumber(text, file.division.smpteFrames);
        text += ':';
        appendNumber(text, file.division.ticksPerFrame);
    } else {
        appendNumber(text, file.division.ticksPerQuarter);
    }
    char tempo[64];
    std::snprintf(tempo, sizeof tempo, "\ntempo %.6f\n", file.tempoMap.bpmAtTickZero());
    text += tempo;
    for (const auto& note : file.notes) {
        text += "note ";
        appendNumber(text, note.startTick);
        text += ' ';
        appendNumber(text, note.lengthTicks);
        text += ' ';
        appendNumber(text, note.number);
        text += ' ';
        appendNumber(text, note.channel);
        text += ' ';
        appendNumber(text, file.tempoMap.microsecondsAt(note.startTick));
        text += '\n';
    }
    return text;
}

} // namespace

int runInspectCommand(int argc, char** argv) {
    return runInspectCommand(argc, argv, std::cout, std::cerr);
}

int runInspectCommand(int argc, char** argv, std::ostream& out, std::ostream& err) {
    if (argc != 2) {
        err << "usage: tonvale inspect FILE.mid\n";
        return 1;
    }
    const std::string path = argv[1];
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    // On Linux a directory can be opened like a file, so it is ruled out separately.
    if (!in || std::filesystem::is_directory(path, ec)) {
        err << "tonvale inspect: cannot open " << path << '\n';
        return 1;
    }
    try {
        const std::string text = describe(tonvale::midi::MidiReader::read(in));
        out.write(text.data(), std::streamsize(text.size()));
        // Flushing before the stream is tested lets a full disk show up in the exit code.
        out.flush();
    } catch (const tonvale::midi::MidiError& e) {
        err << "tonvale inspect: " << path << ": " << e.what() << '\n';
        return 1;
    }
    return out ? 0 : 1;
}
