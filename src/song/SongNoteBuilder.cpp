#include "song/SongNoteBuilder.h"

#include "keyboard/Marimba.h"
#include "keyboard/MarimbaBar.h"
#include "keyboard/MarimbaKeyboard.h"
#include "keyboard/MiniMarimbaBar.h"
#include "keyboard/ObjectPooler.h"
#include "platform/audio/Resources.h"
#include "platform/midi/MidiFile.h"
#include "platform/midi/MidiReader.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Scrollbar.h"
#include "shell/Main.h"
#include "song/SongFitter.h"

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

// The translucent alphas are 0.55 exactly (not 140/255).
const tonvale::scene::Color SongNoteBuilder::COLOR_WHITE_WITH_ALPHA_140{1.0f, 1.0f, 1.0f, 0.55f};
const tonvale::scene::Color SongNoteBuilder::COLOR_PINK{1.0f, 0.0f, 1.0f, 1.0f};
const tonvale::scene::Color SongNoteBuilder::COLOR_PINK_WITH_ALPHA_140{1.0f, 0.0f, 1.0f, 0.55f};
const tonvale::scene::Color SongNoteBuilder::COLOR_GREEN_WITH_ALPHA_140{0.0f, 1.0f, 0.0f, 0.55f};

void SongNoteBuilder::resetToLaunchValues() {
    TIME_TO_ACTIVE = 2.0f;
    gamePlayMode = GamePlayMode::PLAY_MODE_RIGHT_AND_AUTO_LEFT_MARIMBA;
    gameViewMode = GameViewMode::VIEW_MODE_CIRCLE;
    SongNotePooler1 = nullptr;
    SongNotePooler2 = nullptr;
    BlastEffectPooler = nullptr;
}

// ---- preparation --------------------------------------------------------------------------------

bool SongNoteBuilder::prepairSong(int songIndex, int& midiMin, int& midiMax) {
    const std::vector<std::uint8_t> bytes =
        tonvale::Resources::loadBytes("Song/" + std::to_string(songIndex));
    return prepairSong(std::span<const std::uint8_t>(bytes), midiMin, midiMax);
}

bool SongNoteBuilder::prepairSong(std::istream& songStream, int& midiMin, int& midiMax,
                                  bool fitToKeyboard) {
    return takeSong(tonvale::midi::MidiReader::read(songStream), midiMin, midiMax, fitToKeyboard);
}

bool SongNoteBuilder::prepairSong(std::span<const std::uint8_t> songBytes, int& midiMin,
                                  int& midiMax) {
    return takeSong(tonvale::midi::MidiReader::read(songBytes), midiMin, midiMax);
}

// The file is read in full before this runs, so a file the reader refuses never gets here and
// the song prepared before stays in place.
bool SongNoteBuilder::takeSong(tonvale::midi::MidiFile&& song, int& midiMin, int& midiMax,
                               bool fitToKeyboard) {
    midiTempo = std::move(song.tempoMap);
    TIME_TO_ACTIVE = timeToActiveFor(midiTempo.bpmAtTickZero());
    noteList = fitToKeyboard ? SongFitter::fit(std::move(song.notes)) : std::move(song.notes);
    transpose = 0;
    clearLoop();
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

// ==== playback =================================================================================

namespace {

using tonvale::scene::SceneObject;

MarimbaBar* barOf(int midi) {
    return Marimba::KeyboardObj ? Marimba::KeyboardObj->barOf(midi) : nullptr;
}

// The modes whose song rectangle lights at a chord's due time.
bool viewLightsSongRect(GameViewMode mode) {
    return mode == GameViewMode::VIEW_MODE_CIRCLE ||
           mode == GameViewMode::VIEW_MODE_SUBRECT_AND_RECT;
}

bool isSubRectView(GameViewMode mode) {
    return mode != GameViewMode::VIEW_MODE_CIRCLE;
}

// In the right-hand-only mode the left hand is neither shown nor lit.
bool showsNote(const SongNoteBuilder::SongNoteType& note) {
    return note.isRightHand || SongNoteBuilder::gamePlayMode != GamePlayMode::PLAY_MODE_RIGHT_ONLY;
}

// How the app sounds a left-hand note it plays for the player: on the bar in the marimba mode,
// on the piano in the piano mode, not at all in the right-hand-only mode.
void playLeftHandFor(const SongNoteBuilder::SongNoteType& note) {
    MarimbaBar* bar = barOf(note.midi);
    if (!bar)
        return;
    switch (SongNoteBuilder::gamePlayMode) {
    case GamePlayMode::PLAY_MODE_RIGHT_AND_AUTO_LEFT_MARIMBA:
        if (note.isRoll)
            bar->playRollLeftHand();
        else
            bar->playYarnLeftHand();
        break;
    case GamePlayMode::PLAY_MODE_RIGHT_AND_AUTO_LEFT_PIANO:
        bar->playPiano();
        break;
    default:
        break;
    }
}

// The automatic mode plays every note with the mallet or roll sound of its hand.
void playAutomatically(const SongNoteBuilder::SongNoteType& note) {
    MarimbaBar* bar = barOf(note.midi);
    if (!bar)
        return;
    if (note.isRightHand) {
        if (note.isRoll)
            bar->playRoll();
        else
            bar->playYarn();
    } else {
        if (note.isRoll)
            bar->playRollLeftHand();
        else
            bar->playYarnLeftHand();
    }
}

// A chord is due once the clock reaches its time plus the approach time.
bool isDue(float builderTimer, float timeToAppear) {
    return builderTimer >= timeToAppear + SongNoteBuilder::TIME_TO_ACTIVE;
}

// Chords that nobody waits for leave this long (song time) after their due time.
constexpr double EXPIRY_AFTER_DUE = 0.4;

bool hasExpired(float builderTimer, float timeToAppear) {
    // The due time is formed in single precision like everywhere else; the margin is added
    // in double, so a chord leaves on the same frame whatever the compiler keeps in registers.
    const float due = timeToAppear + SongNoteBuilder::TIME_TO_ACTIVE;
    return double(builderTimer) >= double(due) + EXPIRY_AFTER_DUE;
}

} // namespace

SongNoteBuilder::~SongNoteBuilder() {
    if (Marimba::SongNoteBuilderObj == this)
        Marimba::SongNoteBuilderObj = nullptr;
}

void SongNoteBuilder::Init() {
    tonvale::scene::Scene& sc = scene();
    marimbaCanvas = &sc.find("MarimbaCanvas");
    uiCanvas = &sc.find("UICanvas");

    SongNotePooler1 = &marimbaCanvas->child(2).requireComponent<ObjectPooler>();
    SongNotePooler2 = &marimbaCanvas->child(3).requireComponent<ObjectPooler>();
    BlastEffectPooler = &gameObject().child(0).requireComponent<ObjectPooler>();
    SongNotePooler1->Init();
    SongNotePooler2->Init();
    BlastEffectPooler->Init();

    SceneObject& scrollObject = uiCanvas->child(0);
    positionScrollbar = &scrollObject.requireComponent<tonvale::scene::Scrollbar>();
    scrollbarViewWidth = scrollObject.size().x;

    isTimerStart = false;
    builderSpeed = 1.0f;
    gameViewMode = GameViewMode::VIEW_MODE_CIRCLE;
    gamePlayMode = GamePlayMode::PLAY_MODE_RIGHT_AND_AUTO_LEFT_MARIMBA;
}

void SongNoteBuilder::markFirstChord() {
    if (!songNoteList.empty())
        Marimba::EnableSongRectMiniMarimba(songNoteList.front(), gameViewMode, gamePlayMode);
}

void SongNoteBuilder::startSong() {
    isTimerStart = false;
    if (finishRoutine_.valid())
        stopRoutine(finishRoutine_);
    finishRoutine_ = {};
    clearLoop();
    songNoteList = processNoteList(noteList, midiTempo, transpose);
    songEndTime_ = songNoteList.empty() ? 0.0f : songNoteList.back().front().timeToAppear;
    markFirstChord();
    songClock_ = 0.0;
    builderTimer = 0.0f;
    scrollMarimba();
    isTimerStart = true;
}

void SongNoteBuilder::stopSong() {
    isTimerStart = false;
    clearLoop();
    for (Chord& chord : songNoteList) {
        for (SongNoteType& note : chord) {
            if (!note.objRef)
                continue;
            note.disappear();
            disableSongRect(note);
        }
        chord.clear();
    }
    songNoteList.clear();
    clearLitBars();
}

void SongNoteBuilder::startFinish() {
    // Stopping the song does not call the finish off: a second after the end the stop command
    // always runs (after a stop by the player it only refreshes the game state).
    finishRoutine_ = startRoutine(finishSong());
}

tonvale::scene::Routine SongNoteBuilder::finishSong() {
    co_await tonvale::scene::WaitForSeconds{1.0f};
    // Stopping refreshes the game state too; after a stop by the player it only does that.
    if (Main* main = gameObject().getComponent<Main>())
        main->_on_ButtonStop_pressed();
    co_await tonvale::scene::nextFrame();
}

void SongNoteBuilder::enableRenderObjRefAtPos(int pos) {
    if (pos < 0 || std::size_t(pos) >= songNoteList.size())
        return;
    for (SongNoteType& note : songNoteList[std::size_t(pos)])
        note.enableRenderObjRef();
}

void SongNoteBuilder::enableSongRect(const SongNoteType& note) {
    if (MarimbaBar* bar = barOf(note.midi))
        bar->enableSongRect(note.isRightHand,
                            note.isRoll && Marimba::IsEnableRoll && Marimba::Type <= 1);
}

void SongNoteBuilder::disableSongRect(const SongNoteType& note) {
    if (MarimbaBar* bar = barOf(note.midi))
        bar->disableSongRect();
}

void SongNoteBuilder::removeChord(std::size_t i) {
    songNoteList[i].clear();
    songNoteList.erase(songNoteList.begin() + std::ptrdiff_t(i));
    markFirstChord();
}

// The per-frame step. Chords are scanned from the front and the scan stops at the first chord
// whose time has not come, so its cost follows the chords on screen, not the song's length.
// Stopping the clock at a waiting chord does not end the scan: chords behind it that are on
// screen still grow, and those already due follow their own rules (without lighting song
// rectangles), so a left-hand-only chord can play while the clock waits at an earlier one.
void SongNoteBuilder::update() {
    if (!isTimerStart)
        return;
    // Summed in double: a float sum gains a rounding error each frame, and over a minute at x1.5
    // they add up to milliseconds, so late chords would drift off their frame.
    songClock_ += double(deltaTime()) * double(builderSpeed);
    builderTimer = float(songClock_);
    loopBackIfPassed();
    if (songNoteList.empty()) {
        isTimerStart = false;
        startFinish();
        return;
    }

    std::size_t i = 0;
    while (i < songNoteList.size()) {
        Chord& chord = songNoteList[i];
        if (chord.empty()) { // never built so; a chord the player emptied is removed at once
            removeChord(i);
            continue;
        }
        const float t = chord.front().timeToAppear;
        if (builderTimer < t || isPastLoop(chord))
            break; // no later chord is on screen yet (or, while a passage loops, ever)

        if (!chord.front().objRef) {
            for (SongNoteType& note : chord)
                note.appear();
            // Markers behind the first chord exist but are not drawn yet.
            if (i != 0) {
                for (SongNoteType& note : chord)
                    note.disableRenderObjRef();
            }
        }
        const float per = (builderTimer - t) / TIME_TO_ACTIVE;
        for (SongNoteType& note : chord)
            note.scale(per);

        if (!isDue(builderTimer, t)) {
            ++i;
            continue;
        }
        // From now on the markers of the second chord are drawn.
        enableRenderObjRefAtPos(1);

        const bool lights = i == 0 && viewLightsSongRect(gameViewMode);
        switch (gamePlayMode) {
        case GamePlayMode::PLAY_MODE_FULL:
            if (lights) {
                for (const SongNoteType& note : chord)
                    enableSongRect(note);
            }
            isTimerStart = false;
            scrollMarimba();
            ++i;
            break;
        case GamePlayMode::PLAY_MODE_RIGHT_AND_AUTO_LEFT_MARIMBA:
        case GamePlayMode::PLAY_MODE_RIGHT_AND_AUTO_LEFT_PIANO:
        case GamePlayMode::PLAY_MODE_RIGHT_ONLY:
            if (haveRightHand(chord)) {
                if (lights) {
                    for (const SongNoteType& note : chord) {
                        if (showsNote(note))
                            enableSongRect(note);
                    }
                }
                isTimerStart = false;
                scrollMarimba();
                ++i;
            } else {
                for (SongNoteType& note : chord) {
                    playLeftHandFor(note);
                    note.disappear();
                    disableSongRect(note);
                }
                removeChord(i);
            }
            break;
        case GamePlayMode::PLAY_MODE_REAL_TIME:
        case GamePlayMode::PLAY_MODE_AUTO:
            if (hasExpired(builderTimer, t)) {
                for (SongNoteType& note : chord) {
                    if (gamePlayMode == GamePlayMode::PLAY_MODE_AUTO)
                        playAutomatically(note);
                    note.disappear();
                    disableSongRect(note);
                }
                removeChord(i);
            } else {
                if (lights) {
                    for (const SongNoteType& note : chord)
                        enableSongRect(note);
                }
                ++i;
            }
            break;
        default:
            ++i;
            break;
        }
    }
    // The passage's last chord went in this frame: back to its first one at once, before the
    // chord behind it is marked or shown.
    loopBackIfPassed();
}

// ==== player input =============================================================================

void SongNoteBuilder::playChordForPlayer(Chord& chord) {
    for (SongNoteType& note : chord) {
        playLeftHandFor(note);
        note.disappear();
        disableSongRect(note);
    }
    chord.clear();
}

// There is no score and no penalty: a strike that matches nothing changes nothing in the song,
// apart from asking for a scroll once the finger leaves in the waiting modes. Strikes on the
// first chord count from the moment it is on screen, before its due time as well.
void SongNoteBuilder::tapNote(int midi) {
    if (gamePlayMode == GamePlayMode::PLAY_MODE_AUTO || songNoteList.empty())
        return;
    Chord& first = songNoteList.front();
    for (auto it = first.begin(); it != first.end(); ++it) {
        if (!it->objRef)
            return; // the chord is not on screen yet
        if (it->midi != midi)
            continue;
        // A left-hand note in the right-hand modes is the app's to play: striking it removes
        // nothing.
        if (!isRightHandOnly(gamePlayMode) || it->isRightHand) {
            it->disappear();
            disableSongRect(*it);
            first.erase(it);
        }
        break;
    }

    switch (gamePlayMode) {
    case GamePlayMode::PLAY_MODE_RIGHT_AND_AUTO_LEFT_MARIMBA:
    case GamePlayMode::PLAY_MODE_RIGHT_AND_AUTO_LEFT_PIANO:
    case GamePlayMode::PLAY_MODE_RIGHT_ONLY:
        if (haveRightHand(first)) {
            MarimbaBar::TriggerScrollMarimbaAfterPointerExit = true;
            return;
        }
        playChordForPlayer(first);
        songNoteList.erase(songNoteList.begin());
        enableRenderObjRefAtPos(0);
        break;
    case GamePlayMode::PLAY_MODE_FULL:
        if (!first.empty()) {
            MarimbaBar::TriggerScrollMarimbaAfterPointerExit = true;
            return;
        }
        songNoteList.erase(songNoteList.begin());
        enableRenderObjRefAtPos(0);
        break;
    case GamePlayMode::PLAY_MODE_REAL_TIME:
        if (first.empty()) {
            songNoteList.erase(songNoteList.begin());
            enableRenderObjRefAtPos(0);
        }
        break;
    default:
        return;
    }

    if (loopBackIfPassed())
        return;
    if (songNoteList.empty()) {
        isTimerStart = false;
        startFinish();
        return;
    }
    markFirstChord();
    // A clock stopped at the completed chord runs again.
    isTimerStart = true;
}

// ==== auto-scroll ==============================================================================
// The overview strip inside the position scroll bar is W = scrollbarViewWidth units wide; the
// visible window on it is w = handle size x W wide and starts at position x (W - w).

float SongNoteBuilder::miniBarX(int midi) const {
    MiniMarimbaBar* mini = Marimba::KeyboardObj ? Marimba::KeyboardObj->miniBarOf(midi) : nullptr;
    return mini ? mini->gameObject().anchoredPosition().x : 0.0f;
}

float SongNoteBuilder::windowWidth() const {
    return positionScrollbar ? positionScrollbar->size() * scrollbarViewWidth : 0.0f;
}

float SongNoteBuilder::windowLeft() const {
    return positionScrollbar ? positionScrollbar->value() * (scrollbarViewWidth - windowWidth())
                             : 0.0f;
}

void SongNoteBuilder::setScrollPosition(float position) {
    // The scroll bar keeps its value within 0..1 and moves the keyboard with it.
    if (positionScrollbar)
        positionScrollbar->setValue(position);
}

void SongNoteBuilder::scrollMarimba() {
    if (gamePlayMode == GamePlayMode::PLAY_MODE_REAL_TIME ||
        gamePlayMode == GamePlayMode::PLAY_MODE_AUTO)
        return;
    if (songNoteList.empty() || songNoteList.front().empty())
        return;
    const Chord& first = songNoteList.front();
    if (gamePlayMode == GamePlayMode::PLAY_MODE_FULL) {
        int highest = first.front().midi;
        for (const SongNoteType& note : first)
            highest = std::max(highest, note.midi);
        if (!isMidiInScrollBar(highest))
            scrollLastToMidi(highest);
        return;
    }
    for (const SongNoteType& note : first) {
        if (!note.isRightHand)
            continue;
        if (!isMidiInScrollBar(note.midi))
            scrollMiddleToMidi(note.midi);
        return;
    }
}

bool SongNoteBuilder::isMidiInScrollBar(int midi) const {
    const float x = miniBarX(midi);
    const float left = windowLeft();
    return x >= left && x + float(MiniMarimbaBar::BarWidth) <= left + windowWidth();
}

void SongNoteBuilder::scrollLastToMidi(int midi) {
    const float w = windowWidth();
    const float travel = scrollbarViewWidth - w;
    if (travel <= 0.0f)
        return; // the window covers the whole strip
    const float x = miniBarX(midi);
    setScrollPosition(std::max(x + 2.0f * float(MiniMarimbaBar::BarWidth) - w, 0.0f) / travel);
}

void SongNoteBuilder::scrollMiddleToMidi(int midi) {
    const float w = windowWidth();
    const float travel = scrollbarViewWidth - w;
    // With the window over the whole strip every bar is in view: there is nowhere to scroll.
    if (travel <= 0.0f)
        return;
    const float position = positionScrollbar ? positionScrollbar->value() : 0.0f;
    float c = miniBarX(MarimbaBar::CurrentMidi) - travel * position;
    if (c > w - float(MiniMarimbaBar::BarWidth) || c < 0.0f)
        c = w * 0.5f;
    setScrollPosition(std::max(miniBarX(midi) - c, 0.0f) / travel);
}

// ==== practising a passage =====================================================================

void SongNoteBuilder::clearLoop() {
    loopStart.reset();
    loopEnd.reset();
}

void SongNoteBuilder::markLoopPoint() {
    if (loopEnd) {
        clearLoop();
        return;
    }
    if (songNoteList.empty() || songNoteList.front().empty())
        return;
    const float current = songNoteList.front().front().timeToAppear;
    if (!loopStart) {
        loopStart = current;
        return;
    }
    // The current chord never lies before A: the song only goes forward until the loop holds.
    loopEnd = std::max(current, *loopStart);
    // Chords behind B that are on screen already leave it quietly, straight back to the pools:
    // they are never the first chord, so nothing of theirs is lit or marked, while a bar they
    // share with B may well be. They come back in their turn once the loop is cleared.
    for (Chord& chord : songNoteList) {
        if (!isPastLoop(chord))
            continue;
        for (SongNoteType& note : chord) {
            if (SceneObject* marker = note.objRef.get(); marker && SongNotePooler1)
                SongNotePooler1->Delete(*marker);
            if (SceneObject* sub = note.subrectObjRef.get(); sub && SongNotePooler2)
                SongNotePooler2->Delete(*sub);
            note.objRef = {};
            note.subrectObjRef = {};
        }
    }
}

bool SongNoteBuilder::isPastLoop(const Chord& chord) const {
    return loopEnd && !chord.empty() && chord.front().timeToAppear > *loopEnd;
}

void SongNoteBuilder::takeSongOffScreen() {
    for (Chord& chord : songNoteList) {
        for (SongNoteType& note : chord) {
            if (!note.objRef)
                continue;
            // Hidden first: a chord the player never reached goes without a blast.
            note.hidden();
            note.disappear();
            disableSongRect(note);
        }
    }
    songNoteList.clear();
    clearLitBars();
}

void SongNoteBuilder::clearLitBars() {
    for (int midi = MarimbaBar::MIDI_C3; midi <= MarimbaBar::MIDI_F6; ++midi) {
        if (MiniMarimbaBar* mini =
                Marimba::KeyboardObj ? Marimba::KeyboardObj->miniBarOf(midi) : nullptr)
            mini->disableSongRect();
        if (MarimbaBar* bar = barOf(midi))
            bar->disableSupportRect();
    }
}

bool SongNoteBuilder::loopBackIfPassed() {
    if (!loopStart || !loopEnd)
        return false;
    if (!songNoteList.empty() && !isPastLoop(songNoteList.front()))
        return false;
    takeSongOffScreen();
    // The chords are built again as the song was started, with the transposition in force now;
    // those before A are left out, and the clock stands at A's time, so A comes on screen at
    // once and every chord of the passage keeps its time relative to A.
    songNoteList = processNoteList(noteList, midiTempo, transpose);
    std::erase_if(songNoteList,
                  [this](const Chord& chord) { return chord.front().timeToAppear < *loopStart; });
    songClock_ = double(*loopStart);
    builderTimer = *loopStart;
    markFirstChord();
    scrollMarimba();
    isTimerStart = true;
    return true;
}

// ==== controls =================================================================================

void SongNoteBuilder::choosePlayMode(GamePlayMode playMode) {
    const bool wasRightOnly = gamePlayMode == GamePlayMode::PLAY_MODE_RIGHT_ONLY;
    const bool toRightOnly = playMode == GamePlayMode::PLAY_MODE_RIGHT_ONLY;
    if (toRightOnly && !wasRightOnly) {
        // The left hand goes out of sight, and out of the first chord's lit bars.
        bool onScreen = true;
        for (std::size_t c = 0; c < songNoteList.size() && onScreen; ++c) {
            for (SongNoteType& note : songNoteList[c]) {
                if (!note.objRef) {
                    onScreen = false;
                    break;
                }
                if (note.isRightHand)
                    continue;
                note.hidden();
                if (c == 0)
                    disableSongRect(note);
            }
        }
    } else if (wasRightOnly && !toRightOnly) {
        // Every hidden piece comes back: the front marker of each bar and every sub-rectangle.
        for (int midi = MarimbaBar::MIDI_C3; midi <= MarimbaBar::MIDI_F6; ++midi) {
            MarimbaBar* bar = barOf(midi);
            if (!bar || !bar->SongCircle || !bar->SongSubRect)
                continue;
            if (bar->SongCircle->childCount() > 0)
                bar->SongCircle->child(0).setActive(true);
            for (int k = 0; k < bar->SongSubRect->childCount(); ++k)
                bar->SongSubRect->child(k).setActive(true);
        }
        if (viewLightsSongRect(gameViewMode) && !isTimerStart && !songNoteList.empty()) {
            for (const SongNoteType& note : songNoteList.front())
                enableSongRect(note);
        }
    }
    gamePlayMode = playMode;
    if (songNoteList.empty())
        return;
    // The strip marks the support rectangles by mode.
    Marimba::DisableSongRectMiniMarimba(songNoteList.front());
    markFirstChord();
    // A clock waiting at a chord runs on in the modes that never wait.
    if (playMode == GamePlayMode::PLAY_MODE_REAL_TIME || playMode == GamePlayMode::PLAY_MODE_AUTO)
        isTimerStart = true;
}

namespace {
void moveY(SceneObject& o, float dy) {
    const tonvale::scene::Vec2 p = o.anchoredPosition();
    o.setAnchoredPosition({p.x, p.y + dy});
}
} // namespace

void SongNoteBuilder::chooseViewMode(GameViewMode viewMode) {
    if (viewMode == gameViewMode)
        return;
    // The falling-notes views lower the keyboard 200 units, leaving that much more of the
    // screen above it to the falling notes. Nothing of "UICanvas" moves with it: the toolbar along
    // the bottom holds what a song is played with (Stop, Record, the play modes, the speed) and
    // the row along the screen's top holds the song's name and the zoom, so moving the canvas
    // would take them off screen or drop them onto the keyboard; the panels that open from it
    // therefore stay where they are as well. The keyboard's lower ends run under the toolbar
    // instead: its natural bars stand on a slanted line, so the lowest bar loses at most 170 of
    // its 600 units there and the highest hardly any.
    if (isSubRectView(gameViewMode) != isSubRectView(viewMode) && marimbaCanvas)
        moveY(marimbaCanvas->child(1), isSubRectView(viewMode) ? -200.0f : 200.0f);
    gameViewMode = viewMode;

    const bool due = !songNoteList.empty() && !songNoteList.front().empty() &&
                     isDue(builderTimer, songNoteList.front().front().timeToAppear);
    if (viewLightsSongRect(viewMode)) {
        if (due) {
            for (const SongNoteType& note : songNoteList.front()) {
                if (showsNote(note))
                    enableSongRect(note);
            }
        }
        for (int midi = MarimbaBar::MIDI_C3; midi <= MarimbaBar::MIDI_F6; ++midi) {
            MarimbaBar* bar = barOf(midi);
            if (!bar)
                continue;
            if (viewMode == GameViewMode::VIEW_MODE_CIRCLE) {
                bar->enableSongCircle();
                bar->disableSongSubRect();
            } else {
                bar->disableSongCircle();
                bar->enableSongSubRect();
            }
        }
    } else {
        for (int midi = MarimbaBar::MIDI_C3; midi <= MarimbaBar::MIDI_F6; ++midi) {
            if (MarimbaBar* bar = barOf(midi)) {
                bar->disableSongRect();
                bar->disableSongCircle();
                bar->enableSongSubRect();
            }
        }
    }
    if (!songNoteList.empty()) {
        Marimba::DisableSongRectMiniMarimba(songNoteList.front());
        markFirstChord();
    }
}

void SongNoteBuilder::setTransposeTone(int transposeValue) {
    if (transposeValue == transpose)
        return;
    if (!songNoteList.empty()) {
        Marimba::DisableSongRectMiniMarimba(songNoteList.front());
        const int shift = transposeValue - transpose;
        for (Chord& chord : songNoteList) {
            for (SongNoteType& note : chord) {
                note.midi += shift;
                SceneObject* marker = note.objRef.get();
                if (!marker)
                    continue;
                MarimbaBar* bar = barOf(note.midi);
                if (!bar)
                    continue; // the slider's range keeps every note on the keyboard
                // The pieces keep their local places on the new bar: a marker queued behind
                // another stays queued, a falling sub-rectangle keeps falling.
                marker->setParent(bar->SongCircle, false);
                if (SceneObject* sub = note.subrectObjRef.get())
                    sub->setParent(bar->SongSubRect, false);
                // Left-hand pieces are white on every bar; the right hand's depend on the bar.
                if (note.isRightHand)
                    note.paint();
            }
        }
        if (viewLightsSongRect(gameViewMode)) {
            for (int midi = MarimbaBar::MIDI_C3; midi <= MarimbaBar::MIDI_F6; ++midi) {
                if (MarimbaBar* bar = barOf(midi))
                    bar->disableSongRect();
            }
            for (const SongNoteType& note : songNoteList.front()) {
                if (showsNote(note))
                    enableSongRect(note);
            }
        }
        markFirstChord();
    }
    transpose = transposeValue;
}
