#pragma once
// `tonvale inspect FILE.mid`: prints a MIDI file's notes as Tonvale reads them, for users
// checking a song and for comparing the reader with other MIDI libraries.
//
// Output, one item per line:
//   format F tracks T division D     D: ticks per quarter note, or smpte:FPS:TICKS_PER_FRAME
//   tempo BPM                        the tempo at tick 0, six decimals
//   note START_TICK LENGTH_TICKS NUMBER CHANNEL START_US   per note, in reader order
// START_US is the note's start in microseconds, rounded to nearest.

#include <iosfwd>

// argv[0] is "inspect", argv[1] the file. Returns 0, or 1 after writing an error to stderr.
int runInspectCommand(int argc, char** argv);
// The same, writing to the given streams.
int runInspectCommand(int argc, char** argv, std::ostream& out, std::ostream& err);
