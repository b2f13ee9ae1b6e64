#pragma once
// `tonvale render FILE.mid -o OUT.wav [options]`: a song rendered off-line into the same
// one-channel 16-bit 44100 Hz WAV file the app's Export button writes, by the same renderer,
// without a window and as fast as the machine goes. See renderUsage() for the options.
//
// Exit status 0, or 1 after a message on stderr: an unreadable or note-less MIDI file, an
// output that cannot be written, an unknown option, instrument, speed or reverb preset, a
// transposition that moves notes off the keyboard. The output is written through a temporary
// file and a rename, so a failed render leaves no file behind.

#include <iosfwd>
#include <string>

namespace tonvale::app {

// The text of `tonvale render --help`.
std::string renderUsage();

// argv[0] is "render". `progress`: draw a progress bar on `err` (the caller decides, from
// whether stderr is a terminal).
int runRenderCommand(int argc, char** argv, std::ostream& out, std::ostream& err, bool progress);
// The same on std::cout / std::cerr, with the progress bar when stderr is a terminal.
int runRenderCommand(int argc, char** argv);

} // namespace tonvale::app
