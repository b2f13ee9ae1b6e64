#pragma once
// SongCompiler: reads the song notation and builds a Score.
//
// The notation, one statement per line ('#' at the start of a line or after a blank starts a
// comment; elsewhere it is a sharp):
//
//   title Ode to Joy          the song's title (the MIDI track name)
//   tempo 120                 opening tempo in beats (quarter notes) per minute
//   time 3/4                  time signature, used by the bar checks
//   part A                    starts a part: the voice lines that follow belong to it
//   R: e5 e5 f5 g5 |          a voice line; voices whose name starts with R are the right hand
//   L: [c4 e4 g4]:2 [g3 b3 d4] |   (channel 0), with L the left hand (channel 1): R, R2, L, L2 ...
//   play A A B A              the order in which the parts sound
//
// Without any `part` line the whole file is one part, played once.
//
// Voice tokens, read left to right; each voice keeps its own position:
//   c4  f#5  bb3  e-1         a note: letter, '#' or 'b' accidentals, octave (c4 = 60)
//   e5:8  g4:4.  a4:8t        with a duration: 1 2 4 8 16 32, '.' dotted, 't' triplet; the
//                             duration holds for the following notes of the voice (start: 4)
//   [c4 e4 g4]:2              a chord
//   g4:2~ g4:8                '~' ties into the next note or chord of the same voice
//   r  r:2                    a rest
//   |                         bar check: a whole measure since the last bar line (the first
//                             one of a part may close a shorter pick-up bar)
//   !tempo=96                 tempo change at this point
//   !vel=70                   velocity of the following notes of this voice
//
// Every voice of a part must end at the same point. Errors name the line and column.

#include "Score.h"

#include <stdexcept>
#include <string>

namespace songc {

class SongError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Compiles the source text; `fileName` only prefixes error messages. Throws SongError.
Score compileSong(const std::string& source, const std::string& fileName);

} // namespace songc
