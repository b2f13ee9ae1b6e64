#pragma once
// CommandLine: the options of the tonvale executable.
//
//   tonvale [--headless] [--demo] [--script FILE] [--size WxH] [SONG.mid]
//   tonvale --help | --version
//   tonvale inspect FILE.mid
//   tonvale render FILE.mid -o OUT.wav [...]

#include <optional>
#include <string>

namespace tonvale::app {

struct CommandLine {
    bool help = false;
    bool version = false;
    bool headless = false; // no window: the clock steps 1/60 s per frame, audio is pumped
    bool demo = false;     // the small demonstration scene instead of the instrument
    bool inspect = false;  // "inspect ...": handed to the MIDI inspector with what follows
    int inspectArgIndex = 0;
    // "render ...": handed to the song renderer with what follows.
    bool render = false;
    std::string script;   // --script FILE
    std::string songFile; // a MIDI file to open in the tutorial once the app has started
    int width = 1280;     // --size: window (or headless frame) size in pixels
    int height = 720;

    // Throws std::invalid_argument with a message naming the bad option.
    static CommandLine parse(int argc, char** argv);
    // The --help text.
    static std::string usage();
};

} // namespace tonvale::app
