/*
 * Lays out, loads and plays a single bar. init() has to come first: it binds the child objects and
 * collects the voices, which loadSounds() then fills with samples while storing the strike and
 * roll volumes. Taps and song playback, the piano voice aside, go through strike() or roll() and
 * then playUI(), which starts the animation and the mallet; update() ends the animation once the
 * strike and roll voices have stopped. Layout reads the static BarWidth and BarDistance shared by
 * all bars, so a change to them shows only after updateView() runs again.
 */
#include "keyboard/MarimbaBar.h"

#include "keyboard/Marimba.h"
#include "keyboard/MarimbaKeyboard.h"
#include "keyboard/ObjectPooler.h"
#include "keyboard/VoiceComponent.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/audio/Resources.h"
#include "platform/scene/Animator.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Image.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Text.h"
#include "song/SongNoteBuilder.h"

#include <algorithm>

using tonvale::scene::SceneObject;
using tonvale::scene::Vec2;

// Half-slot of each semitone above a C: naturals take even numbers and accidentals the odd ones
// between. 5 and 13 are left out because no accidental lies between E and F or between B and C.
const std::array<int, 12> MarimbaBar::MIDI_BASE_POS_X_STEP_0 = {0, 1, 2, 3,  4,  6,
                                                                7, 8, 9, 10, 11, 12};
// The xylophone's lowest bar sounds a G, so its second gap without an accidental comes one
// semitone earlier: semitone 10 sounds an F and moves to 12, and semitone 11 sounds F# and moves
// to 13.
const std::array<int, 12> MarimbaBar::MIDI_BASE_POS_X_STEP_1 = {0, 1, 2, 3,  4,  6,
                                                                7, 8, 9, 10, 12, 13};

// Resets only the shared fields; existing bars keep their own state and their size until they are
// laid out again.
void MarimbaBar::resetToLaunchValues() {
    BarWidth = 120;
    BarDistance = 10;
    BaseBarHeight = 600;
    isEnableMallet = true;
    CurrentMidi = 48;
    TriggerScrollMarimbaAfterPointerExit = false;
}

// ---- pure layout and sound tables ---------------------------------------------------------

int MarimbaBar::halfSlot(int midi, int type) {
    // midi must be at least 48, since a negative remainder would index outside the table. An
    // octave spans 14 half-slots, two for each of its seven naturals: MIDI 61 gives d = 13, hence
    // 14 * 1 + 1 = 15.
    const int d = midi - MIDI_C3;
    const auto& step = type == 1 ? MIDI_BASE_POS_X_STEP_1 : MIDI_BASE_POS_X_STEP_0;
    return 14 * (d / 12) + step[std::size_t(d % 12)];
}

// With width 120 and gap 10, half-slot 15 lies at 15 * 130 / 2 = 975. With gap 15 it is 2025 / 2,
// cut to 1012.
float MarimbaBar::positionX(int midi, int type) {
    // Integer arithmetic first: an odd gap puts accidentals on whole units, truncated.
    return float((halfSlot(midi, type) * (BarWidth + BarDistance)) / 2);
}

// Each volume falls in a straight line as the pitch rises and would reach zero 80 semitones above
// MIDI 48. On the marimba the right-hand strike is 0.6 at MIDI 48 and 0.3 at 88; on the xylophone
// it is 1.0 and 0.5.
MarimbaBar::Volumes MarimbaBar::volumesFor(int midi, int type) {
    const float d = float(midi - MIDI_C3);
    Volumes v{};
    switch (type) {
    case 0:
    case 1: {
        const float V = type == 0 ? (d * 0.6f) / -80.0f + 0.6f : float(48 - midi) / 80.0f + 1.0f;
        v.yarnRight = V;
        // Rolls on these two instruments have their own sample and play at two thirds of the
        // strike volume.
        v.rollRight = (V + V) / 3.0f;
        v.yarnLeft = V * 0.5f;
        v.rollLeft = v.rollRight * 0.5f;
        break;
    }
    case 2: {
        const float V = (d * 0.6f) / -80.0f + 0.6f;
        // Roll equals strike here because slot 1 holds the strike sample for these types. The
        // values follow the field order of Volumes: right strike, right roll, left strike, left
        // roll, piano.
        v = {V, V, V * 0.5f, V * 0.5f, 0.0f};
        break;
    }
    default: {
        const float V = (d * 0.8f) / -80.0f + 0.8f;
        v = {V, V, V * 0.25f, V * 0.25f, 0.0f};
        break;
    }
    }
    // Set after the switch because the brace assignments above put 0 in the piano field.
    v.piano = (d * 0.2f) / -80.0f + 0.2f;
    return v;
}

// Vibraphone files are named by the bar's number, the others by sounding pitch: MIDI 48 gives
// "VibraphoneTone/48" but "GlockenspielTone/C4".
std::string MarimbaBar::strikeSamplePath(int midi, int type) {
    const std::string name = Marimba::fullNameFor(midi, type);
    switch (type) {
    case 0:
        return "MarimbaTone/Yarn/" + name;
    case 1:
        return "XylophoneTone/Rosewood/" + name;
    case 2:
        return "VibraphoneTone/" + std::to_string(midi);
    case 3:
        return "GlockenspielTone/" + name;
    default:
        return "BellTone/" + name;
    }
}

std::string MarimbaBar::rollSamplePath(int midi, int type) {
    const std::string name = Marimba::fullNameFor(midi, type);
    switch (type) {
    case 0:
        return "MarimbaTone/Roll/" + name;
    case 1:
        return "XylophoneTone/Roll/" + name;
    default:
        return {};
    }
}

// One folder serves every instrument, so types with the same pitch offset get the same path: MIDI
// 48 is "C3" for both type 0 and type 2.
std::string MarimbaBar::pianoSamplePath(int midi, int type) {
    return "MarimbaTone/Piano/" + Marimba::fullNameFor(midi, type);
}

// ---- instance -----------------------------------------------------------------------------

// A copy is a fresh bar: its references into the scene are bound again by init().
MarimbaBar::MarimbaBar(const MarimbaBar& other) : Behaviour(other), Midi(other.Midi) {}

std::string MarimbaBar::MidiName() const {
    return Marimba::GetMidiFullName(Midi);
}

// Returns null for a slot the bar has no voice for, so callers test the result and a bar with
// fewer voices simply lacks that sound.
VoiceComponent* MarimbaBar::slot(int i) const {
    return i >= 0 && std::size_t(i) < Sounds.size() ? Sounds[std::size_t(i)] : nullptr;
}

// Midi must be set before this call, because the label and the position are derived from it.
void MarimbaBar::init(int marimbaType) {
    SceneObject& bar = gameObject();
    SceneObject& picture = bar.child(0);
    animator = picture.getComponent<tonvale::scene::Animator>();
    isAnimation = false;
    if (animator)
        animator->play("NormalState", 0.0f);

    textNote = &bar.child(3);
    if (auto* text = textNote->getComponent<tonvale::scene::Text>())
        text->setText(Marimba::GetTextNote(Midi));

    // Slot numbers are positions in this list, so its order decides which voice strikes, rolls or
    // plays the piano.
    Sounds = bar.getComponents<VoiceComponent>();

    SupportRect = &picture.child(0);
    SongRect = &picture.child(1);
    SongCircle = &bar.child(1);
    SongSubRect = &bar.child(2);

    // Must follow the binding of textNote, which it places, and precede the line below, which
    // negates the y it sets.
    updateView(marimbaType);

    // Every bar's sub-rectangle on the keyboard's one common baseline.
    SongSubRect->setAnchoredPosition({0.0f, -bar.anchoredPosition().y});
}

// The row comes from Marimba::Type through isBlackNote(), while the slot comes from the argument,
// so Type must already hold the same instrument when this is called.
void MarimbaBar::updateView(int marimbaType) {
    SceneObject& bar = gameObject();
    const float x = positionX(Midi, marimbaType);
    const float labelY = marimbaType == 4 ? -70.0f : 0.0f;
    float height;
    if (Marimba::isBlackNote(Midi)) {
        bar.setAnchoredPosition({x, float(MIDI_BLACK_NOTE_BASE_POS_Y)});
        if (textNote)
            textNote->setAnchoredPosition({0.0f, marimbaType == 4 ? labelY : -335.0f});
        height = 450.0f;
    } else {
        // A natural's y and height sum to BaseBarHeight: at the default 600, MIDI 48 gets y 0 and
        // height 600, MIDI 89 gets y 164 and height 436.
        bar.setAnchoredPosition({x, float(MIDI_DIFF_HEIGHT * Midi - 192)});
        if (textNote)
            textNote->setAnchoredPosition({0.0f, marimbaType == 4 ? labelY : -120.0f});
        height = float(BaseBarHeight - MIDI_DIFF_HEIGHT * Midi + 192);
    }
    bar.rectTransform().sizeDelta = {float(BarWidth), height};
    bar.child(0).rectTransform().sizeDelta = {float(4 * BarWidth), height};
    // The label's plate keeps LABEL_MARGIN clear of the bar's sides, so neighbouring plates
    // stay apart on the narrowest bars too.
    if (textNote) {
        float& plate = textNote->rectTransform().sizeDelta.x;
        // At bar width 100 the plate is 90 wide; from 120 upwards the cap of 104 applies.
        plate = std::min(float(LABEL_MAX_WIDTH), float(BarWidth - 2 * LABEL_MARGIN));
    }
}

// Does nothing before init() has bound the label. In mode 0 the label is hidden as well as
// emptied.
void MarimbaBar::updateTextNodeMode() {
    if (!textNote)
        return;
    textNote->setActive(Marimba::TextNoteMode > 0);
    if (auto* text = textNote->getComponent<tonvale::scene::Text>())
        text->setText(Marimba::GetTextNote(Midi));
}

namespace {
// Loads one sample (from `source` when given, else from the resources); a missing or
// unreadable file leaves the slot silent with one log line.
tonvale::audio::SamplePtr loadOrLog(const std::string& path,
                                    const MarimbaBar::SampleSource& source) {
    // Catching here lets loadSounds() carry on with the bar's other samples. Only exceptions
    // derived from std::exception are absorbed.
    try {
        return source ? source(path) : tonvale::Resources::loadSample(path);
    } catch (const std::exception& e) {
        tonvale::files::debugLog("Tonvale: sample \"" + path + ".wav\" could not be loaded (" +
                                 e.what() + "); its bar stays silent");
        return nullptr;
    }
}

// The sample of `path` that one of the bar's voices already holds, else a fresh load. Reusing
// the very Sample spares decoding it and the engine's conversion to the device rate (the
// instruments that name their bars alike share piano samples).
tonvale::audio::SamplePtr loadOrReuse(const std::string& path,
                                      const std::vector<VoiceComponent*>& voices,
                                      const MarimbaBar::SampleSource& source) {
    for (const VoiceComponent* v : voices) {
        // A voice may hold no sample yet, hence the null test. Reuse depends on a sample's name()
        // being equal to its resource path.
        const tonvale::audio::SamplePtr& held = v->sample();
        if (held && held->name() == path)
            return held;
    }
    return loadOrLog(path, source);
}
} // namespace

void MarimbaBar::loadSounds(int marimbaType, const SampleSource& source) {
    // Strike and roll are both looked up before any slot is overwritten, so samples the voices
    // still hold can be found and reused.
    const tonvale::audio::SamplePtr strikeSample =
        loadOrReuse(strikeSamplePath(Midi, marimbaType), Sounds, source);
    tonvale::audio::SamplePtr rollSample = strikeSample;
    // This limit has to agree with rollSamplePath(), which returns an empty path for types above
    // 1; those keep the strike sample in slot 1.
    if (marimbaType <= 1)
        rollSample = loadOrReuse(rollSamplePath(Midi, marimbaType), Sounds, source);
    if (VoiceComponent* v = slot(0))
        v->setSample(strikeSample);
    if (VoiceComponent* v = slot(1))
        v->setSample(rollSample);

    const Volumes vol = volumesFor(Midi, marimbaType);
    VolYarnRightHand = vol.yarnRight;
    VolRollRightHand = vol.rollRight;
    VolYarnLeftHand = vol.yarnLeft;
    VolRollLeftHand = vol.rollLeft;

    if (VoiceComponent* v = slot(2)) {
        v->setSample(loadOrReuse(pianoSamplePath(Midi, marimbaType), Sounds, source));
        // The piano volume is set once here because playPiano() sets none; the other slots get
        // theirs at each strike or roll.
        v->setVolume(vol.piano);
    }
    // Shares the sample with slot 0, so strike() can start a new note on one voice while the other
    // fades.
    if (VoiceComponent* v = slot(3))
        v->setSample(strikeSample);

    if (auto* image = gameObject().child(0).getComponent<tonvale::scene::Image>())
        Marimba::paintBar(*image, Midi, marimbaType);
}

// ---- playing --------------------------------------------------------------------------------

void MarimbaBar::strike(float volume) {
    // The previous strike is silenced, not stopped: stopping would rewind it, while volume 0
    // lets the mixer fade it within the block.
    if (VoiceComponent* v = slot(soundIndex))
        v->setVolume(0.0f);
    // Flips between 0 and 3 and so never lands on the roll or piano slot. Starting from 0, the
    // first strike sounds on slot 3.
    soundIndex = 3 - soundIndex;
    if (VoiceComponent* v = slot(soundIndex)) {
        v->setVolume(volume);
        v->play();
    }
}

// Song playback entry: it sounds and animates the bar but, unlike tap(), leaves CurrentMidi, the
// tap handler and the touch count alone.
void MarimbaBar::playYarn() {
    strike(VolYarnRightHand);
    playUI();
}

void MarimbaBar::playYarnLeftHand() {
    strike(VolYarnLeftHand);
    playUI();
}

// For types above 1 this still sounds like a strike with rolls on, since slot 1 then holds the
// strike sample and the two volumes are equal.
void MarimbaBar::roll(float rollVolume, float strikeVolume) {
    if (Marimba::IsEnableRoll) {
        if (VoiceComponent* v = slot(1)) {
            v->setVolume(rollVolume);
            v->play();
        }
    } else {
        strike(strikeVolume);
    }
    playUI();
}

void MarimbaBar::playRoll() {
    roll(VolRollRightHand, VolYarnRightHand);
}

void MarimbaBar::playRollLeftHand() {
    roll(VolRollLeftHand, VolYarnLeftHand);
}

// Skips playUI(), so the piano voice moves neither the bar nor the mallet.
void MarimbaBar::playPiano() {
    if (VoiceComponent* v = slot(2))
        v->play();
}

// While the bar is still sounding, further strikes do not restart the tap animation, but each one
// restarts the mallet.
void MarimbaBar::playUI() {
    if (!isAnimation) {
        isAnimation = true;
        if (animator)
            animator->play("TapState", 0.0f);
    }
    if (isEnableMallet)
        tapMallet();
}

void MarimbaBar::tapMallet() {
    // The earlier routine must be stopped, or its pending clean-up would return the mallet to the
    // pool in the middle of the new tap.
    if (malletRoutine.valid())
        stopRoutine(malletRoutine);
    malletRoutine = startRoutine(malletProcess());
}

tonvale::scene::Routine MarimbaBar::malletProcess() {
    ObjectPooler* pool = Marimba::KeyboardObj ? Marimba::KeyboardObj->malletPooler : nullptr;
    // Still set when tapMallet() cut the previous run short before its clean-up; that mallet is
    // shown again instead of taking a second one from the pool.
    if (mallet) {
        mallet->setActive(false);
        mallet->setActive(true);
    } else if (pool) {
        mallet = &pool->GetPooledObject(&gameObject());
        mallet->setAnchoredPosition({-80.0f, -60.0f});
    }
    co_await tonvale::scene::WaitForSeconds{0.4f};
    // The handle is cleared as the routine finishes, so the next tap does not try to stop one that
    // has ended.
    malletRoutine = {};
    if (mallet) {
        // The pool the mallet came from: the keyboard's pool does not change while it runs.
        if (pool)
            pool->Delete(*mallet);
        // The mallet is only borrowed, so the pointer is dropped once it is back in the pool and
        // the next tap asks for another.
        mallet = nullptr;
    }
}

void MarimbaBar::update() {
    if (!isAnimation)
        return;
    // Both strike slots are checked because they alternate, and slot 1 because a roll can outlast
    // the strike.
    for (int i : {0, 1, 3}) {
        if (VoiceComponent* v = slot(i); v && v->isPlaying())
            return;
    }
    // The piano voice does not hold the animation.
    isAnimation = false;
    if (animator)
        animator->play("NormalState", 0.0f);
}

void MarimbaBar::onPointerEnter(const tonvale::scene::PointerEvent&) {
    tap(1.0f);
}

void MarimbaBar::onPointerExit(const tonvale::scene::PointerEvent&) {
    release();
}

void MarimbaBar::tap(float volumeScale) {
    // Set before the handler is called, so the handler already sees this bar as the current one.
    CurrentMidi = Midi;
    strike(VolYarnRightHand * volumeScale);
    playUI();
    if (Marimba::KeyboardObj && Marimba::KeyboardObj->tapHandler)
        Marimba::KeyboardObj->tapHandler->_on_tapMarimbaBar(Midi);
    // Only the marimba and xylophone count quick repeats, and only while rolls are on; otherwise
    // touchCount and lastTouchTime stay as they were.
    if (Marimba::Type > 1 || !Marimba::IsEnableRoll)
        return;

    const float t = float(time());
    // The limit applies to the gap between neighbouring taps, not to the whole run: taps at 1.0,
    // 1.2 and 1.4 s count 1, 2, 3. A fourth at 1.6 s counts 4 and adds no new roll; a pause of 0.3
    // s or more starts again at 1.
    if (t - lastTouchTime < 0.3f) {
        lastTouchTime = t;
        touchCount += 1;
        if (touchCount == 3) {
            VoiceComponent* rollVoice = slot(1);
            // The roll is added on top of the strike already sounded above, unless a roll is still
            // playing on this bar.
            if (!rollVoice || !rollVoice->isPlaying())
                roll(VolRollRightHand * volumeScale, VolYarnRightHand * volumeScale);
        }
    } else {
        touchCount = 1;
        lastTouchTime = t;
    }
}

void MarimbaBar::release() {
    // The flag is shared by all bars, so whichever bar is released first uses up the request. It
    // is cleared below even when there is no song engine to scroll.
    if (!TriggerScrollMarimbaAfterPointerExit)
        return;
    // The song engine asks for one scroll once the finger has left the bar, not under it.
    if (SongNoteBuilder* builder = Marimba::SongNoteBuilderObj)
        builder->scrollMarimba();
    TriggerScrollMarimbaAfterPointerExit = false;
}

bool MarimbaBar::isOpenToFingers() const {
    const SceneObject& self = gameObject();
    if (!self.activeInHierarchy())
        return false;
    const tonvale::scene::Camera* camera = scene().mainCamera();
    if (!camera)
        return false;
    // Off the screen no finger reaches it, though nothing is hit there to say so.
    const tonvale::scene::Rect screen = camera->viewRect();
    const auto corners = self.worldCorners();
    // Corners 0 and 3 are the bottom ends and 1 and 2 the top ones, so the two midpoints span the
    // bar's upright middle line.
    const Vec2 bottom = (corners[0] + corners[3]) * 0.5f;
    const Vec2 top = (corners[1] + corners[2]) * 0.5f;
    // Several heights, so that a strip or a button lying across one part of the bar leaves it
    // open, as it leaves the rest of the bar to a finger.
    for (float f : {0.5f, 0.3f, 0.7f, 0.1f, 0.9f}) {
        // Tries the middle first, then points further out: on a bar 600 units high, 300, 180, 420,
        // 60 and 540 from the bottom. One open point is enough.
        const Vec2 point = bottom + (top - bottom) * f;
        if (!screen.contains(point))
            continue;
        const SceneObject* hit = scene().hitTest(point);
        if (hit && hit->isChildOf(self))
            return true;
    }
    return false;
}

// ---- song highlights --------------------------------------------------------------------------

void MarimbaBar::enableSupportRect() {
    // The highlight pointers are null until init() binds them, so the highlight calls are harmless
    // no-ops on a bar that has not been set up.
    if (SupportRect)
        SupportRect->setActive(true);
}
void MarimbaBar::disableSupportRect() {
    if (SupportRect)
        SupportRect->setActive(false);
}

void MarimbaBar::enableSongRect(bool isRightHand, bool isRoll) {
    if (!SongRect)
        return;
    using tonvale::scene::Color;
    if (auto* image = SongRect->getComponent<tonvale::scene::Image>())
        image->setColor(Marimba::songRectColor(Midi, isRightHand));
    SongRect->setActive(true);
    // A song rectangle without children is still shown, just without a roll marker.
    if (SongRect->childCount() > 0) {
        SceneObject& marker = SongRect->child(0);
        if (isRoll) {
            // The marker contrasts with its rectangle: black on the left hand's white, white on
            // the right hand's pink or green.
            if (auto* image = marker.getComponent<tonvale::scene::Image>())
                image->setColor(isRightHand ? Color{1.0f, 1.0f, 1.0f, 1.0f}
                                            : Color{0.0f, 0.0f, 0.0f, 1.0f});
            marker.setActive(true);
        } else {
            // Switched off explicitly, because a marker shown for an earlier roll note would
            // otherwise reappear with the rectangle.
            marker.setActive(false);
        }
    }
}
void MarimbaBar::disableSongRect() {
    if (SongRect)
        SongRect->setActive(false);
}
void MarimbaBar::enableSongCircle() {
    if (SongCircle)
        SongCircle->setActive(true);
}
void MarimbaBar::disableSongCircle() {
    if (SongCircle)
        SongCircle->setActive(false);
}
void MarimbaBar::enableSongSubRect() {
    if (SongSubRect)
        SongSubRect->setActive(true);
}
void MarimbaBar::disableSongSubRect() {
    if (SongSubRect)
        SongSubRect->setActive(false);
}
