#pragma once
// SongNoteBuilder: the song tutorial's engine on "Main Camera". This file holds the song
// preparation: a Standard MIDI File becomes the raw note list with its tempo map, the approach
// time TIME_TO_ACTIVE and the range of playable notes it uses; processNoteList turns the raw
// notes into the chord list that playback and the export consume. Main thread only.
//
// Chords are built in keyboard numbers (48..89). Single precision is kept where the song's
// timing is derived (the approach time, a note's time and its roll test, sample counts), so a
// song plays and exports the same on every machine.

#include "platform/midi/MidiNote.h"
#include "platform/midi/TempoMap.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/ObjectRef.h"
#include "song/SongModes.h"

#include <concepts>
#include <cstdint>
#include <istream>
#include <span>
#include <vector>

namespace tonvale::midi {
struct MidiFile;
}

class SongNoteBuilder : public tonvale::scene::Behaviour {
  public:
    using GamePlayMode = ::GamePlayMode;
    using GameViewMode = ::GameViewMode;

    // One note of a chord, as playback shows, matches and sounds it.
    class SongNoteType {
      public:
        // timeToAppear: the chord's start in the song at normal speed, in seconds.
        SongNoteType(int midi, bool isRightHand, bool isRoll, float timeToAppear)
            : midi(midi), isRightHand(isRightHand), isRoll(isRoll), timeToAppear(timeToAppear) {}

        int midi;         // after transposition; 48..89 for every note that reaches playback
        bool isRightHand; // the part the player strikes in the right-hand modes
        bool isRoll;      // long enough to be shown and sounded as a roll
        float timeToAppear;
        // The note's circle marker and sub-rectangle while it is on screen; none until then.
        tonvale::scene::ObjectRef objRef;
        tonvale::scene::ObjectRef subrectObjRef;
    };
    using Chord = std::vector<SongNoteType>;

    // The export's output rate, in samples per second.
    static constexpr int EXPORT_WAV_SAMPLE_RATE = 44100;

    // Seconds of song time a chord is on screen before it is due: two beats of the opening
    // tempo, within 1..2; 2 until the first song is prepared.
    static inline float TIME_TO_ACTIVE = 2.0f;
    static inline GamePlayMode gamePlayMode = GamePlayMode::PLAY_MODE_RIGHT_AND_AUTO_LEFT_MARIMBA;
    static inline GameViewMode gameViewMode = GameViewMode::VIEW_MODE_CIRCLE;

    // Puts the static fields back to their launch values (tests; a real run starts afresh).
    static void resetToLaunchValues();

    // ---- the prepared song -------------------------------------------------------------------
    // Every note of the last prepared file, all tracks and channels, ascending start tick.
    std::vector<tonvale::midi::MidiNote> noteList;
    tonvale::midi::TempoMap midiTempo;
    int transpose = 0; // semitones added when chords are built
    // The song being played, chord by chord in time order; playback consumes it from the front.
    std::vector<Chord> songNoteList;
    bool isTimerStart = false; // the song clock runs

    // Prepares the packaged song "Song/<songIndex>". Throws tonvale::ResourceError when it is
    // missing and tonvale::midi::MidiError when it cannot be read, before anything changes.
    bool prepairSong(int songIndex, int& midiMin, int& midiMax);
    // Prepares the song in the stream (a downloaded song) or in memory. True when the file has
    // at least one note; midiMin and midiMax are then the lowest and highest notes within
    // 48..89 it uses (48 and 89 when it uses none), 0 and 0 otherwise. A file the reader
    // refuses throws tonvale::midi::MidiError and leaves the prepared song as it was.
    bool prepairSong(std::istream& songStream, int& midiMin, int& midiMax);
    bool prepairSong(std::span<const std::uint8_t> songBytes, int& midiMin, int& midiMax);

    // The chords of `notes` (ascending start tick) with `trans` semitones added to each note
    // that lies within 48..89 before transposing; notes outside are dropped.
    static std::vector<Chord> processNoteList(const std::vector<tonvale::midi::MidiNote>& notes,
                                              const tonvale::midi::TempoMap& miditempo, int trans);
    // True when a note of the chord belongs to the right hand.
    static bool haveRightHand(const Chord& list);

    // Output samples at EXPORT_WAV_SAMPLE_RATE in a time given in microseconds / in seconds,
    // truncated toward zero.
    static std::int64_t timeToCount(std::int64_t microsec);
    static std::int64_t timeToCount(float sec);
    // Whole numbers of every width count as microseconds, as a literal would be expected to.
    template <std::integral T> static std::int64_t timeToCount(T microsec) {
        return timeToCount(std::int64_t(microsec));
    }

  private:
    // Takes a file read in full as the prepared song.
    bool takeSong(tonvale::midi::MidiFile&& song, int& midiMin, int& midiMax);
};
