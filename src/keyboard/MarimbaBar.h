#pragma once
// MarimbaBar: one playable bar of the keyboard. It lays itself out from its MIDI number and
// the shared bar width and gap, owns the four voices that sound it, plays on a finger's entry
// (with a roll on the third quick entry of marimba and xylophone), runs the strike animation
// and the mallet, and shows the highlights of the song tutorial. Main thread only.
//
// Children: 0 the bar picture (animator "NormalState"/"TapState"; 0 -> 0 support rectangle,
// 0 -> 1 song rectangle whose child 0 is the roll marker), 1 song circle, 2 song
// sub-rectangle, 3 the label. Voice slots: 0 strike, 1 roll (or a copy of the strike), 2 piano,
// 3 strike again (alternating with 0).

#include "platform/audio/Sample.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Geometry.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace tonvale::scene {
class Animator;
class SceneObject;
} // namespace tonvale::scene

class VoiceComponent;

class MarimbaBar : public tonvale::scene::Behaviour {
  public:
    static constexpr int MIDI_C3 = 48;
    static constexpr int MIDI_F6 = 89;
    static constexpr int MIDI_BLACK_NOTE_BASE_POS_Y = 550;
    static constexpr int MIDI_DIFF_HEIGHT = 4;
    static constexpr int BAR_MIN_WIDTH = 100;
    static constexpr int BAR_MAX_WIDTH = 300;
    static constexpr int BAR_MIN_DISTANCE = 10;
    static constexpr int BAR_MAX_DISTANCE = 30;
    // The label plate (child 3): at most this wide, and this far in from the bar's sides.
    static constexpr int LABEL_MAX_WIDTH = 104;
    static constexpr int LABEL_MARGIN = 5;

    static const std::array<int, 12> MIDI_BASE_POS_X_STEP_0;
    static const std::array<int, 12> MIDI_BASE_POS_X_STEP_1;

    static inline int BarWidth = 120;      // layout units, 100..300 in steps of 20
    static inline int BarDistance = 10;    // layout units, 10..30 in steps of 5
    static inline int BaseBarHeight = 600; // height of the lowest natural bar
    static inline bool isEnableMallet = true;
    static inline int CurrentMidi = 48; // the bar a finger entered last
    static inline bool TriggerScrollMarimbaAfterPointerExit = false;

    // Puts the shared fields back to their launch values (tests).
    static void resetToLaunchValues();

    // ---- pure layout and sound tables ----------------------------------------------------
    // Half-slot of `midi` on the keyboard for instrument `type`.
    static int halfSlot(int midi, int type);
    // Anchored x of the bar at the current BarWidth and BarDistance (layout units).
    static float positionX(int midi, int type);
    struct Volumes {
        float yarnRight, rollRight, yarnLeft, rollLeft, piano;
    };
    // The volumes loadSounds gives the bar of `midi` for instrument `type` (0..1).
    static Volumes volumesFor(int midi, int type);
    // Resource paths (no extension) of the strike and roll samples of a bar; the roll path is
    // empty for the instruments whose slot 1 copies the strike.
    static std::string strikeSamplePath(int midi, int type);
    static std::string rollSamplePath(int midi, int type);
    static std::string pianoSamplePath(int midi, int type);

    // ---- instance fields -----------------------------------------------------------------
    MarimbaBar() = default;
    MarimbaBar(const MarimbaBar& other);

    int Midi = 48;
    tonvale::scene::Animator* animator = nullptr;
    bool isAnimation = false;
    tonvale::scene::SceneObject* textNote = nullptr;
    tonvale::scene::SceneObject* mallet = nullptr;
    tonvale::scene::RoutineHandle malletRoutine;
    int soundIndex = 0;
    std::vector<VoiceComponent*> Sounds;
    float VolYarnRightHand = 0.0f;
    float VolYarnLeftHand = 0.0f;
    float VolRollRightHand = 0.0f;
    float VolRollLeftHand = 0.0f;
    tonvale::scene::SceneObject* SupportRect = nullptr;
    tonvale::scene::SceneObject* SongRect = nullptr;
    tonvale::scene::SceneObject* SongCircle = nullptr;
    tonvale::scene::SceneObject* SongSubRect = nullptr;
    int touchCount = 0;
    float lastTouchTime = 0.0f; // seconds since start

    // Marimba::GetMidiFullName of Midi for the current instrument.
    std::string MidiName() const;

    // Binds the children, sets the label, collects the voices and lays the bar out.
    void init(int marimbaType);
    // Where loadSounds takes a sample by resource path (it may throw, as Resources does).
    using SampleSource = std::function<tonvale::audio::SamplePtr(const std::string& path)>;
    // Loads the samples (from `source` when given, else from the resources), sets the volumes,
    // picture and tint. A sample that cannot be loaded leaves its slot silent and logs one line
    // naming the file.
    void loadSounds(int marimbaType, const SampleSource& source = {});
    void updateView(int marimbaType);
    void updateTextNodeMode();

    void playYarn();
    void playYarnLeftHand();
    void playRoll();
    void playRollLeftHand();
    void playPiano();
    void playUI();
    void tapMallet();

    void enableSupportRect();
    void disableSupportRect();
    void enableSongRect(bool isRightHand, bool isRoll);
    void disableSongRect();
    void enableSongCircle();
    void disableSongCircle();
    void enableSongSubRect();
    void disableSongSubRect();

    // A player strikes the bar: a finger entering it, a MIDI controller's note-on, a key of the
    // computer keyboard. Sounds it at the strike volume times volumeScale (0..1; a finger is
    // 1), runs the strike animation and the mallet, reports the tap to the controller and
    // counts the quick-repeat chain that adds the roll (at the roll volume times volumeScale).
    void tap(float volumeScale = 1.0f);
    // The player lets go of the bar (the finger leaves, the note or key comes up): a scroll
    // the song engine asked for happens now.
    void release();
    // True when a finger could strike the bar now: the scene's hit test finds the bar at some
    // point of its upright middle line, rather than a dialog, the loading screen or a panel
    // over it, or nothing where the keyboard's view cuts the bar off. The keys and a MIDI
    // controller strike only what a finger could.
    bool isOpenToFingers() const;

    void update() override;
    void onPointerEnter(const tonvale::scene::PointerEvent& e) override;
    void onPointerExit(const tonvale::scene::PointerEvent& e) override;

  private:
    void strike(float volume);
    // The roll voice at rollVolume, or a strike at strikeVolume while rolls are off.
    void roll(float rollVolume, float strikeVolume);
    VoiceComponent* slot(int i) const;
    tonvale::scene::Routine malletProcess();
};
