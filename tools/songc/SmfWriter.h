#pragma once
// SmfWriter: a Score as a Standard MIDI File, format 1, 480 ticks per quarter note.
//
// Track 0 holds the title, the time signature and every tempo change; track 1 the right hand on
// channel 0; track 2 the left hand on channel 1. Every event carries its status byte (no running
// status), and at one tick note-offs come before note-ons, so a repeated note is never cut short.

#include "Score.h"

#include <cstdint>
#include <vector>

namespace songc {

std::vector<std::uint8_t> writeSmf(const Score& score);

} // namespace songc
