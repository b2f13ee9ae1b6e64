#pragma once
// Main: the scene controller on "Main Camera". It starts the app (screen sizes from the camera,
// the links of Marimba, the training overlay, the canvases), owns the game state and the
// controls it shows, binds the 42 bars to their notes for the chosen instrument, fits the
// scrolling keyboard and the position scroll bar, loads an instrument's samples one bar per
// frame behind the progress screen, and takes the view commands (zoom, gap, labels, roll,
// mallet, audio buffer size), the transport (song menu, Play, Stop, Record) and its own dialogs
// (rating, exit, saving a recording), and opens the recordings and exports in the player
// console. Main thread only.
//
// Every reference to a scene object is set by the scene content before the scene starts.

#include "keyboard/MarimbaKeyboard.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Geometry.h"
#include "shell/ProgressScreen.h"

#include <array>
#include <functional>
#include <istream>
#include <string>
#include <vector>

class ExportList;
class OrvikSimplePanelBehaviour;
class RecordList;

namespace tonvale::scene {
class SceneObject;
class Scrollbar;
class Text;
class Toggle;
} // namespace tonvale::scene

class Main : public tonvale::scene::Behaviour, public MarimbaBarTapHandler {
  public:
    enum GameState {
        FREEPLAY = 0,
        TUTORIAL = 1,
        FREEPLAY_RECORD = 2,
        TUTORIAL_PLAY = 3,
        TUTORIAL_RECORD = 4,
    };

    static constexpr int TOTAL_WHITE_MARIMBA_BAR = 25;
    static constexpr int MARIMBA_BASE_CHILD = 3;
    // How far the frame pieces reach past the outer edges of the first and last bars.
    static constexpr float FRAME_OVERHANG = 20.0f;
    static const std::array<int, 42> MARIMBA_BAR_MIDI_0;
    static const std::array<int, 42> MARIMBA_BAR_MIDI_1;
    static const std::array<std::string, 5> SONG_SPEED_MODIFILE_NAME;
    static const std::array<float, 5> SONG_SPEED_MODIFILE;

    // Indexed by MIDI - 48; refilled by every chooseMarimbaType.
    static inline std::vector<MarimbaBar*> MarimbaBars;
    static inline std::vector<MiniMarimbaBar*> MiniMarimbaBars;
    static inline ObjectPooler* MalletPooler = nullptr;

    // Empties the static fields (tests; a real run starts afresh anyway).
    static void resetToLaunchValues();

    // ---- references set in the scene ---------------------------------------------------------
    std::array<std::string, 3> MarimbaTextures; // bar pictures by instrument type div 2
    tonvale::scene::SceneObject* worldCanvas = nullptr;
    tonvale::scene::SceneObject* exportCanvas = nullptr;
    tonvale::scene::SceneObject* marimbaBody3 = nullptr;
    tonvale::scene::Scrollbar* positionScrollBar = nullptr;
    tonvale::scene::SceneObject* positionHandleRectTransform = nullptr;
    tonvale::scene::SceneObject* marimbaScrollViewContentRectTransform = nullptr;
    tonvale::scene::SceneObject* toggleMenu = nullptr;
    tonvale::scene::SceneObject* buttonPlay = nullptr;
    tonvale::scene::SceneObject* buttonStop = nullptr;
    tonvale::scene::SceneObject* buttonRecord = nullptr;
    tonvale::scene::SceneObject* togglePlayMode = nullptr;
    tonvale::scene::SceneObject* buttonSpeed = nullptr;
    tonvale::scene::SceneObject* textRecording = nullptr;
    tonvale::scene::SceneObject* toggleMarimbaType = nullptr;
    tonvale::scene::Text* textSong = nullptr;
    tonvale::scene::Toggle* toggleSetting = nullptr;
    OrvikSimplePanelBehaviour* panelGeneral = nullptr; // the generic dialog
    tonvale::scene::SceneObject* panelRecordConsole = nullptr;
    tonvale::scene::SceneObject* panelTrain = nullptr;
    tonvale::scene::SceneObject* sliderTranspose = nullptr;
    tonvale::scene::SceneObject* buttonSpeed2 = nullptr;
    tonvale::scene::SceneObject* textExport = nullptr;
    tonvale::scene::SceneObject* buttonExport = nullptr;
    tonvale::scene::Toggle* toggleFitToKeyboard = nullptr; // in the settings panel

    // ---- state -------------------------------------------------------------------------------
    GameState gameState = TUTORIAL;
    float ScreenHeight = 0.0f; // layout units
    float ScreenWidth = 0.0f;
    int admobCount = 3; // stops of a playing song in this run, from 3 (see _on_ButtonStop_pressed)
    int speedIndex = 2;

    Main() = default;
    Main(const Main& other) = default; // a copy is bound afresh by its own start
    Main& operator=(const Main&) = delete;
    // Takes the links of Marimba back when they still point here.
    ~Main() override;

    // The start-up sequence.
    void start() override;

    // Shows and hides the transport controls and the banner for gameState.
    void updateViewForGameState();
    // The banner in TUTORIAL, none in the other states (also when the catalogue closes).
    void BanerInState();
    // Binds and initialises the 42 bars for instrument type (0..4; Marimba::Type must hold it),
    // lays out and starts loading its samples.
    void chooseMarimbaType(int type);
    // Lays out every bar again and fits the frame and the position scroll bar.
    void updateView();
    // Moves the keyboard content to match the position scroll bar's handle (value unused).
    void _on_PositionScrollBar_changed(float value);
    // Starts the sample-loading routine for instrument type (0..4).
    void loadMarimbaSound(int type);
    // The instrument chooser's five buttons (type 0..4).
    void _on_ButtonMarimbaType_pressed(int type);
    // Every bar, each time a finger enters it: during a song the strike goes to the song engine.
    void _on_tapMarimbaBar(int midi) override;

    // ---- transport ---------------------------------------------------------------------------
    // A song menu entry: -1 the online catalogue, 0 free play, 1..9 packaged song "Song/<n>".
    // Chance of an advert; the song's name is shown and the menu closes. A packaged file that
    // cannot be read keeps the current song, its name and the state, and says why in a dialog.
    // -1 only opens the catalogue: no advert, the state and the song's name stay.
    void _on_chooseSong(int value);
    // Closes the menu and opens the online catalogue.
    void _on_ButtonWorld_pressed();
    // A song downloaded from the catalogue, as a Standard MIDI File in the stream. A stream the
    // reader refuses keeps the current song, its name and the state, and says why in a dialog.
    // fitToKeyboard: the notes are fitted to the keyboard first (a file the player opened).
    void _on_chooseWorldSong(std::istream& songStream, const std::string& songName,
                             bool fitToKeyboard = false);
    // A Standard MIDI File the player opened himself (dropped on the window, or named on the
    // command line): opened as a downloaded song is, named after the file without its
    // extension, and fitted to the keyboard unless the setting "FitToKeyboard" is 0. A song
    // playing or recording is stopped first. A file that cannot be read or is no MIDI file
    // keeps everything as it was and says why in the dialog. Before the first song has been
    // prepared at start-up the file waits for it; while long work runs behind the progress
    // screen (saving, exporting) the file is not taken.
    void openSongFile(const std::string& path);
    // The settings' "Fit to keyboard": stores "FitToKeyboard" 1 or 0.
    void _on_ToggleFitToKeyboard_toggled(bool isOn);
    static constexpr const char* FIT_TO_KEYBOARD_SETTING = "FitToKeyboard";
    // Play: starts the prepared song.
    void _on_ButtonPlay_pressed();
    // Stop (also 1 s after a song has ended): stops the song and returns to the idle state;
    // counts the stops of a playing song for the rating dialog and the advert, and ends a
    // recording with the dialog that offers to save it.
    void _on_ButtonStop_pressed();
    // Record: closes any dialog (an unsaved recording's too) and starts recording; in the
    // tutorial the song starts with it, a playing song plays on.
    void _on_ButtonRecord_pressed();
    // The training overlay's "don't show again": stores "TrainValue" 5.
    void _on_ButtonDontShowTrain_pressed();

    // ---- dialogs -----------------------------------------------------------------------------
    // Opens the rating dialog; its Rate opens the app's store page (PanelRattingBehaviour).
    void _on_ButtonRate_pressed();
    void PanelRattingBehaviour(int id);
    // Closes the menu and the settings, and opens the exit dialog; also the window's close
    // button and Escape. Its Exit quits the app (PanelExitGameBehaviour).
    void _on_ButtonExitGame_pressed();
    void PanelExitGameBehaviour(int id);

    // ---- song controls: who plays what, how notes approach, how fast ------------------------
    // When switched on: play mode 0..5 (both hands, right hand with the left on the marimba or
    // the piano, right hand only, real time, automatic).
    void _on_TogglePlayMode1_toggled(bool isOn);
    void _on_TogglePlayMode2_toggled(bool isOn);
    void _on_TogglePlayMode3_toggled(bool isOn);
    void _on_TogglePlayMode4_toggled(bool isOn);
    void _on_TogglePlayMode5_toggled(bool isOn);
    void _on_TogglePlayMode6_toggled(bool isOn);
    // When switched on: view mode 0..2 (circles, falling notes, falling notes and lit bars).
    void _on_ToggleViewMode1_toggled(bool isOn);
    void _on_ToggleViewMode2_toggled(bool isOn);
    void _on_ToggleViewMode3_toggled(bool isOn);
    // The next speed: x1, x1.25, x1.5, x0.5, x0.75, x1, ...
    void _on_ButtonSpeed_pressed();

    // ---- view commands -----------------------------------------------------------------------
    void _on_ButtonZoomIn_pressed();
    void _on_ButtonZoomOut_pressed();
    void _on_ButtonIncDistance_pressed();
    void _on_ButtonDecDistance_pressed();
    void _on_ToggleLabel_press();
    void _on_ToggleRoll_toggled(bool isOn);
    void _on_ToggleMallet_toggled(bool isOn);
    // When switched on: audio output blocks of 256 frames (latency) / 1024 (performance).
    void _on_ToggleAudioLatency_toggled(bool isOn);
    void _on_ToggleAudioPerformance_toggled(bool isOn);

    // After the window changed size: takes the screen size from the camera again, resizes the
    // canvases as start-up does and fits the keyboard. Does nothing before start-up.
    void fitToScreen();

    // True while the sample-loading routine runs (the progress screen is up).
    bool isLoadingSounds() const { return isRoutineRunning(loadingRoutine_); }

    // ---- recordings and exports ----------------------------------------------------------------
    // Found at start-up: "UICanvas" -> 17 -> 5 and -> 9.
    RecordList* recordList = nullptr;
    ExportList* exportList = nullptr;
    // A row of the lists: decodes the file in "Records" / "Music/Tonvale" and opens the player
    // console on it. A file that cannot be read or decoded opens nothing.
    void _on_chooseRecord(const std::string& recordName, int type);
    void _on_chooseExport(const std::string& exportName, int type);
    // The recorder found no room for more output: the recording and the song stop, and the
    // dialog offers to save what was collected.
    void _on_MemoryErrorInRecord();
    // The answer to the save dialogs: 1 (Save, Try Again) saves, behind the progress screen;
    // anything else keeps the data in memory until the next recording. A save that fails says
    // why in the dialog and offers to try again.
    void PanelSaveRecordBehaviour(int id);
    // True while a recording is being saved.
    bool isSavingRecord() const { return isRoutineRunning(savingRoutine_); }

    // ---- song export -------------------------------------------------------------------------
    // The Export button (shown in TUTORIAL only): the export screen with what is exported, and
    // the song engine's export routine.
    void _on_ButtonExport_pressed();
    // The export screen's cancel button: the routine stops, nothing is written.
    void _on_ButtonCancelExport_pressed();
    // Progress of the export, per 0..100.
    void _on_exportPercent(int per);
    // The file is written: it heads the exports list and the dialog gives its full path.
    void _on_exportSongSuccessful(const std::string& exportFilePath);
    // Nothing was written (no room for the song, or the file could not be written): the export
    // screen closes and a dialog says why, instead of leaving the screen up with no word.
    void _on_exportFailed(const std::string& reason);
    // The answer to that dialog: "Ok" (0) opens the menu with the exports list, and an advert.
    void PanelExportRingtoneBehaviour(int id);

  private:
    // Runs a song preparation (packaged or streamed); on success sets the transposition range
    // for the song's notes. A file that cannot be read (the preparation throws) leaves
    // everything as it was, shows the reason in the dialog and gives false.
    bool prepareSong(const std::function<bool(int& lowest, int& highest)>& prepare);
    // The dialog saying why a song cannot be played.
    void showSongError(const std::string& reason);
    // Switches the menu's toggle off, which closes the menu panel.
    void closeMenu();
    tonvale::scene::Routine lateStart();
    tonvale::scene::Routine loadMarimbaSoundProcess(int type);
    tonvale::scene::Routine saveRecordProcess();
    void resizeContent(float widthChange);
    void fitFrame();
    void readScreenSize();
    void sizeToolbar(bool atStart);
    void sizeScreens(bool hide);
    void setAudioBufferFrames(int frames);
    void choosePlayMode(int mode, bool isOn);
    void chooseViewMode(int mode, bool isOn);

    // What the bars use of the controller, handed to them through Marimba::KeyboardObj.
    MarimbaKeyboard keyboard_;
    ProgressScreen progressScreen_;
    tonvale::scene::RoutineHandle loadingRoutine_;
    tonvale::scene::RoutineHandle savingRoutine_;
    tonvale::scene::Vec2 scrollBarScenePosition_;
    // A file opened before the late start had prepared the first song, waiting for it.
    std::string pendingSongFile_;
    bool firstSongPrepared_ = false;
};
