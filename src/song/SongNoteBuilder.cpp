#include "song/SongNoteBuilder.h"

#include "platform/audio/Resources.h"
#include "platform/midi/MidiFile.h"
#include "platform/midi/MidiReader.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

constexpr int LOWEST_BAR = 48; // the keyboard's range, MIDI C3..F6
constexpr int HIGHEST_BAR = 89;

// Seven sixteenths of a whole note: a note at least this long is shown and sounded as a roll.
constexpr float ROLL_WHOLE_NOTE_FRACTION = 0.4375f;

bool onKeyboard(int number) {
    return number >= LOWEST_BAR && number <= HIGHEST_BAR;
}

// Two beats of the opening tempo, never under 1 s (fast songs would give no time to look) nor
// over 2 s (slow songs would crowd the screen).
float timeToActiveFor(double bpmAtTickZero) {
    const float twoBeats = 120.0f / float(bpmAtTickZero);
    return std::clamp(twoBeats, 1.0f, 2.0f);
}

} // namespace

void SongNoteBuilder::resetToLaunchValues() {
    TIME_TO_ACTIVE = 2.0f;
    gamePlayMode = GamePlayMode::PLAY_MODE_RIGHT_AND_AUTO_LEFT_MARIMBA;
    gameViewMode = GameViewMode::VIEW_MODE_CIRCLE;
}

// ---- preparation --------------------------------------------------------------------------------

bool SongNoteBuilder::prepairSong(int songIndex, int& midiMin, int& midiMax) {
    const std::vector<std::uint8_t> bytes =
        tonvale::Resources::loadBytes("Song/" + std::to_string(songIndex));
    return prepairSong(std::span<const std::uint8_t>(bytes), midiMin, midiMax);
}

bool SongNoteBuilder::prepairSong(std::istream& songStream, int& midiMin, int& midiMax) {
    return takeSong(tonvale::midi::MidiReader::read(songStream), midiMin, midiMax);
}

bool SongNoteBuilder::prepairSong(std::span<const std::uint8_t> songBytes, int& midiMin,
                                  int& midiMax) {
    return takeSong(tonvale::midi::MidiReader::read(songBytes), midiMin, midiMax);
}

// The file is read in full before this runs, so a file the reader refuses never gets here and
// the song prepared before stays in place.
bool SongNoteBuilder::takeSong(tonvale::midi::MidiFile&& song, int& midiMin, int& midiMax) {
    midiTempo = std::move(song.tempoMap);
    TIME_TO_ACTIVE = timeToActiveFor(midiTempo.bpmAtTickZero());
    noteList = std::move(song.notes);
    transpose = 0;
    songNoteList.clear();

    if (noteList.empty()) {
        midiMin = midiMax = 0;
        return false;
    }
    int lowest = HIGHEST_BAR + 1;
    int highest = LOWEST_BAR - 1;
    for (const tonvale::midi::MidiNote& note : noteList) {
        if (!onKeyboard(note.number))
            continue;
        lowest = std::min(lowest, note.number);
        highest = std::max(highest, note.number);
    }
    if (lowest > highest) {
        // Nothing to play: the transposition slider gets the one position that moves nothing.
        lowest = LOWEST_BAR;
        highest = HIGHEST_BAR;
    }
    midiMin = lowest;
    midiMax = highest;
    isTimerStart = false;
    return true;
}

// ---- chords -------------------------------------------------------------------------------------

namespace {

// A chord keeps one right-hand note, the highest of those on the right hand's channel: the
// melody sits on top, and the player strikes one bar per chord with that hand.
void keepHighestRightHand(SongNoteBuilder::Chord& chord) {
    SongNoteBuilder::SongNoteType* best = nullptr;
    int bestPitch = -1;
    for (SongNoteBuilder::SongNoteType& note : chord) {
        if (!note.isRightHand)
            continue;
        if (note.midi > bestPitch) {
            if (best)
                best->isRightHand = false;
            best = &note;
            bestPitch = note.midi;
        } else {
            note.isRightHand = false;
        }
    }
}

bool isRollLength(const tonvale::midi::NoteFraction& length) {
    return float(length.numerator) / float(length.denominator) >= ROLL_WHOLE_NOTE_FRACTION;
}

} // namespace

std::vector<SongNoteBuilder::Chord>
SongNoteBuilder::processNoteList(const std::vector<tonvale::midi::MidiNote>& notes,
                                 const tonvale::midi::TempoMap& miditempo, int trans) {
    std::vector<Chord> chords;
    Chord* current = nullptr;
    std::int64_t lastChordTick = -1;
    std::int64_t chordMicros = -1;

    for (const tonvale::midi::MidiNote& note : notes) {
        // The range test is on the written pitch; the transposition slider's bounds keep every
        // note that passes it on the keyboard.
        if (!onKeyboard(note.number))
            continue;
        // Notes start a chord together only on the very same tick.
        if (note.startTick > lastChordTick) {
            current = &chords.emplace_back();
            lastChordTick = note.startTick;
            chordMicros = miditempo.microsecondsAt(note.startTick);
        }
        const int midi = trans + note.number;
        const bool rightHand = note.channel == 0;
        auto same = std::find_if(current->begin(), current->end(),
                                 [midi](const SongNoteType& n) { return n.midi == midi; });
        if (same != current->end()) {
            // One bar sounds once; it is the right hand's when either copy is.
            same->isRightHand = same->isRightHand || rightHand;
            continue;
        }
        const float timeToAppear = float(chordMicros) / 1000000.0f;
        current->emplace_back(midi, rightHand, isRollLength(miditempo.wholeNoteFraction(note)),
                              timeToAppear);
    }

    for (Chord& chord : chords)
        keepHighestRightHand(chord);
    return chords;
}

bool SongNoteBuilder::haveRightHand(const Chord& list) {
    return std::any_of(list.begin(), list.end(),
                       [](const SongNoteType& note) { return note.isRightHand; });
}

// ---- sample counts ------------------------------------------------------------------------------

std::int64_t SongNoteBuilder::timeToCount(std::int64_t microsec) {
    // The product stays in single precision and only the division is widened: the export
    // places every note by these counts, and they must come out the same on every machine.
    const float product = float(microsec) * float(EXPORT_WAV_SAMPLE_RATE);
    return std::int64_t(double(product) / 1000000.0);
}

std::int64_t SongNoteBuilder::timeToCount(float sec) {
    return std::int64_t(sec * float(EXPORT_WAV_SAMPLE_RATE));
}
