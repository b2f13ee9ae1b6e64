#pragma once
// SongNoteBuilder: the song tutorial's engine on "Main Camera". Main thread only.
//
//   preparation  a Standard MIDI File becomes the raw note list with its tempo map, the
//                approach time TIME_TO_ACTIVE and the range of playable notes it uses;
//                processNoteList turns the raw notes into the chord list that playback and the
//                export consume.
//   playback     a song clock advances by the frame time times the speed; each chord is put on
//                screen TIME_TO_ACTIVE seconds of song time before it is due (circle markers on
//                its bars, sub-rectangles sliding down), and at its due time the play mode
//                decides: wait for the player, play it, or let it expire.
//   input        a strike during a song is matched against the first chord (tapNote); the
//                keyboard scrolls to keep the chord to strike in sight.
//   controls     play mode, view mode, speed and transposition, also while a song plays.
//
// Chords are built in keyboard numbers (48..89). Single precision is kept where the song's
// timing is derived (the approach time, a note's time and its roll test, sample counts), so a
// song plays and exports the same on every machine.

#include "platform/midi/MidiNote.h"
#include "platform/midi/TempoMap.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Color.h"
#include "platform/scene/ObjectRef.h"
#include "song/SongModes.h"

#include <concepts>
#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tonvale::midi {
struct MidiFile;
}
namespace tonvale::scene {
class SceneObject;
class Scrollbar;
} // namespace tonvale::scene
class ObjectPooler;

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

        // ---- on screen (its bar is the keyboard's bar of `midi`) ---------------------------
        // Takes a circle marker onto the bar's song circle and a sub-rectangle onto its song
        // sub-rectangle, coloured for the hand; a marker queued behind another on the same bar
        // stays inactive until the one in front goes.
        void appear();
        // Gives both pieces back to their pools, with a blast where the sub-rectangle showed.
        // The note keeps its (now stale) references; callers drop the note right after.
        void disappear();
        // per: the fraction of the approach time elapsed (1 and above: arrived). The ring grows
        // from 0.3 to 0.9 and the sub-rectangle slides 450 units down.
        void scale(float per);
        // Draws / stops drawing the marker's pictures; the objects stay active.
        void enableRenderObjRef();
        void disableRenderObjRef();
        // Makes the marker and the sub-rectangle inactive / active.
        void hidden();
        void unhidden();
        // Colours the five pictures of the note for its hand and its bar.
        void paint();
    };
    using Chord = std::vector<SongNoteType>;

    // The export's output rate, in samples per second.
    static constexpr int EXPORT_WAV_SAMPLE_RATE = 44100;

    // Seconds of song time a chord is on screen before it is due: two beats of the opening
    // tempo, within 1..2; 2 until the first song is prepared.
    static inline float TIME_TO_ACTIVE = 2.0f;
    static inline GamePlayMode gamePlayMode = GamePlayMode::PLAY_MODE_RIGHT_AND_AUTO_LEFT_MARIMBA;
    static inline GameViewMode gameViewMode = GameViewMode::VIEW_MODE_CIRCLE;

    // The three pools, filled by Init: circle markers, note sub-rectangles, blast effects.
    static inline ObjectPooler* SongNotePooler1 = nullptr;
    static inline ObjectPooler* SongNotePooler2 = nullptr;
    static inline ObjectPooler* BlastEffectPooler = nullptr;

    // The pieces of a note by hand: the marker, its ring and roll indicator take the translucent
    // colours, the sub-rectangle and its roll indicator the opaque ones.
    static const tonvale::scene::Color COLOR_WHITE_WITH_ALPHA_140;
    static const tonvale::scene::Color COLOR_PINK;
    static const tonvale::scene::Color COLOR_PINK_WITH_ALPHA_140;
    static const tonvale::scene::Color COLOR_GREEN_WITH_ALPHA_140;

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

    // ---- playback state ----------------------------------------------------------------------
    float builderTimer = 0.0f; // song clock, seconds; 0 at startSong
    float builderSpeed = 1.0f; // clock rate: 0.5, 0.75, 1, 1.25 or 1.5
    tonvale::scene::SceneObject* marimbaCanvas = nullptr;
    tonvale::scene::SceneObject* uiCanvas = nullptr;
    tonvale::scene::Scrollbar* positionScrollbar = nullptr;
    float scrollbarViewWidth = 0.0f; // layout units across which the overview strip is drawn

    SongNoteBuilder() = default;
    SongNoteBuilder(const SongNoteBuilder& other) = default;
    // Takes the link of Marimba back when it still points here.
    ~SongNoteBuilder() override;

    // One-time set-up at start-up: finds the canvases, panels and scroll bar, fills the pools
    // and puts the clock, speed and modes at their starting values.
    void Init();
    // Builds the chords of the prepared song with the current transposition and starts its
    // clock from 0. A stop still pending from a song that ended just before is called off, so
    // it cannot stop this one.
    void startSong();
    // Stops the clock and takes everything of the song off the screen.
    void stopSong();
    // One second after the last chord, the controller's stop command; then one frame.
    tonvale::scene::Routine finishSong();
    // The per-frame step: advances the clock and puts chords on screen (see the .cpp).
    void update() override;
    void startTimer() { isTimerStart = true; }
    void stopTimer() { isTimerStart = false; }
    void setSpeed(float speed) { builderSpeed = speed; }
    // Draws the markers of chord `pos`, when there is one.
    void enableRenderObjRefAtPos(int pos);
    // Lights / clears the song rectangle of the note's bar.
    void enableSongRect(const SongNoteType& note);
    void disableSongRect(const SongNoteType& note);

    // ---- player input and auto-scroll --------------------------------------------------------
    // A strike on the bar of `midi` during a song.
    void tapNote(int midi);
    // Brings the first chord's target bar into view on the position scroll bar if it is not.
    void scrollMarimba();
    // Whether the overview-strip bar of `midi` lies wholly inside the visible window.
    bool isMidiInScrollBar(int midi) const;
    // Scrolls so that the bar of `midi` sits 16 units inside the window's right edge.
    void scrollLastToMidi(int midi);
    // Scrolls so that the bar of `midi` takes the place of the bar touched last, or the
    // window's middle when that one is out of sight.
    void scrollMiddleToMidi(int midi);

    // ---- practising a passage -----------------------------------------------------------------
    // The passage from chord A to chord B (their times, in seconds of song time) comes again
    // and again: once chord B is gone the song goes back to chord A, in every play mode. Set
    // while a song plays; cleared by starting, stopping or preparing a song.
    std::optional<float> loopStart;
    std::optional<float> loopEnd; // set only after loopStart; never before it
    // The A-B control: sets A at the current chord (the first one pending), then B, then
    // clears both. Does nothing while no chord is pending.
    void markLoopPoint();
    void clearLoop();
    // The time of the last chord of the song started last (0 before any), for the strip that
    // shows where in the song the player is.
    float songEndTime() const { return songEndTime_; }

    // ---- controls ----------------------------------------------------------------------------
    void choosePlayMode(GamePlayMode playMode);
    void chooseViewMode(GameViewMode viewMode);
    // Semitones; during a song the notes, and the markers on screen, move to their new bars.
    void setTransposeTone(int transposeValue);

    // Prepares the packaged song "Song/<songIndex>". Throws tonvale::ResourceError when it is
    // missing and tonvale::midi::MidiError when it cannot be read, before anything changes.
    bool prepairSong(int songIndex, int& midiMin, int& midiMax);
    // Prepares the song in the stream (a downloaded song) or in memory. True when the file has
    // at least one note; midiMin and midiMax are then the lowest and highest notes within
    // 48..89 it uses (48 and 89 when it uses none), 0 and 0 otherwise. A file the reader
    // refuses throws tonvale::midi::MidiError and leaves the prepared song as it was.
    // fitToKeyboard (a file the player opened himself): the notes are fitted to the keyboard
    // first (SongFitter), the melody becoming the right hand.
    bool prepairSong(std::istream& songStream, int& midiMin, int& midiMax,
                     bool fitToKeyboard = false);
    bool prepairSong(std::span<const std::uint8_t> songBytes, int& midiMin, int& midiMax);

    // The chords of `notes` (ascending start tick) with `trans` semitones added to each note
    // that lies within 48..89 before transposing; notes outside are dropped.
    static std::vector<Chord> processNoteList(const std::vector<tonvale::midi::MidiNote>& notes,
                                              const tonvale::midi::TempoMap& miditempo, int trans);
    // True when a note of the chord belongs to the right hand.
    static bool haveRightHand(const Chord& list);

    // ---- export ------------------------------------------------------------------------------
    // Renders the prepared song off-line, one chord per frame, into a WAV file under
    // "Music/Tonvale" of the private data folder with the instrument, roll setting,
    // transposition and speed in force (SongRenderer does the mixing). The first chord is mixed
    // at once, the file written the frame after the last; progress goes to showExportPercent and
    // the written path to finishExport. A song without notes ends the routine with nothing
    // written; no room for the buffer or a file that cannot be written end it with nothing
    // written and the reason to failExport.
    void exportSong();
    // Stops a running export (nothing is written) and forgets it.
    void cancelExportSong();
    tonvale::scene::Routine processExportSong();
    // per: 0..100. Reaches Main on the same object.
    void showExportPercent(int per);
    void finishExport(const std::string& exportFilePath);
    void failExport(const std::string& reason);
    // True while an export routine runs.
    bool isExporting() const { return isRoutineRunning(exportRoutine_); }
    // `title` as a file-name part: separators and every character a file system refuses
    // (controls, \ / : * ? " < > |) become underscores, and it is cut at a character boundary to
    // leave a whole file name within the usual 255-byte limit.
    static std::string safeFileNamePart(const std::string& title);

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
    bool takeSong(tonvale::midi::MidiFile&& song, int& midiMin, int& midiMax,
                  bool fitToKeyboard = false);
    // The strip marking of the first chord for the current modes.
    void markFirstChord();
    // Finishes the first chord for the player in the right-hand modes: the app plays what is
    // left of it (or not, in the right-hand-only mode) and takes it off the screen.
    void playChordForPlayer(Chord& chord);
    // Removes chord i, marking the new first chord on the strip.
    void removeChord(std::size_t i);
    // Where the overview-strip bar of `midi` lies on the strip, and the visible window on it.
    float miniBarX(int midi) const;
    float windowWidth() const;
    float windowLeft() const;
    void setScrollPosition(float position);
    void startFinish();
    // Takes every note still on screen off it, without a blast, and clears every lit bar.
    void takeSongOffScreen();
    // Clears the song rectangle of every mini bar and the support rectangle of every bar.
    void clearLitBars();
    // The chord lies past the passage's end, so it stays off the screen while the loop holds.
    bool isPastLoop(const Chord& chord) const;
    // Once the passage's last chord is gone: the chords from A on again, the clock at A's time.
    // True when the song went back.
    bool loopBackIfPassed();

    // The song clock as it is summed frame by frame; builderTimer is its value in float.
    double songClock_ = 0.0;
    // The finish routine of the song that ended last, while it waits.
    tonvale::scene::RoutineHandle finishRoutine_;
    float songEndTime_ = 0.0f;
    // The export routine, running or finished; none after a cancel.
    tonvale::scene::RoutineHandle exportRoutine_;
};
