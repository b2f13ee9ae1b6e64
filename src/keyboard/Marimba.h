#pragma once
// Marimba: the note model and the instrument catalogue, shared by the whole app.
//
// A static class: the process-wide settings (instrument `Type`, label mode `TextNoteMode`,
// `IsEnableRoll`), the note-name and colour tables, and the two links through which bars,
// cells and panels reach the controller and the song engine. Main thread only.

#include <array>
#include <concepts>
#include <iterator>
#include <memory>
#include <ranges>
#include <string>
#include <type_traits>

#include "platform/scene/Color.h"
#include "song/SongModes.h"

class Main;
class SongNoteBuilder;
struct MarimbaKeyboard;
namespace tonvale::scene {
class Image;
}

class Marimba {
  public:
    using Color = tonvale::scene::Color;

    // Sounding pitches of MIDI 48 for the xylophone, the glockenspiel and the tubular bell.
    static constexpr int MIDI_C4 = 60;
    static constexpr int MIDI_G4 = 67;
    static constexpr int MIDI_C5 = 72;
    static constexpr int TOTAL_TEXTNODE_MODE = 5;

    static const Color COLOR_PINK;
    static const std::array<std::string, 12> NOTE_NAME_BASE_STRING;
    static const std::array<std::string, 12> NOTE_NAME_SHARP_STRING;
    static const std::array<std::string, 12> NOTE_NAME_BASE_READABLE_STRING;
    static const std::array<std::string, 5> TYPE_NAME;
    static const std::array<Color, 5> MINIMARIMBA_HANDLE_SUBCOLOR;
    static const Color MARIMBA_TYPE_BLACKNOTE_SUBCOLOR_3;
    static const std::array<Color, 5> MARIMBA_TYPE_SUBCOLOR;
    static const std::array<Color, 5> MARIMBA_BODY_TYPE_SUBCOLOR;

    static inline int TextNoteMode = 1; // label mode 0..4
    static inline int Type = 0;         // selected instrument 0..4
    static inline bool IsEnableRoll = true;
    static inline Main* MainObj = nullptr;
    static inline SongNoteBuilder* SongNoteBuilderObj = nullptr;
    // What the bars and the strip operations below use of the controller's (set with MainObj).
    static inline const MarimbaKeyboard* KeyboardObj = nullptr;

    // Puts every setting back to its launch value (tests; a real run starts afresh anyway).
    static void resetToLaunchValues();

    // Semitones added to a bar's MIDI number for names and samples of instrument `type` (0..4).
    static int pitchOffset(int type);
    // True when MIDI `midi` is an upper-row (accidental) bar for the current `Type`.
    static bool isBlackNote(int midi);
    // Letter, octave, then sharp sign ("D3#"): used for sample paths.
    static std::string GetMidiFullName(int midi);
    // The same name for instrument `type` (0..4), whatever `Type` holds.
    static std::string fullNameFor(int midi, int type);
    // The bar label for the current `TextNoteMode`; empty in mode 0.
    static std::string GetTextNote(int midi);
    static const std::string& TypeName() { return GetMarimbaTypeName(Type); }
    static const std::string& GetMarimbaTypeName(int type);

    // A bar's picture on the keyboard and on the overview strip: instrument `type`'s texture
    // (from the controller, when there is one) and tint.
    static void paintBar(tonvale::scene::Image& image, int midi, int type);

    // The highlight of a song note on its bar and on the overview strip: white for the left
    // hand; for the right hand pink on an accidental, green on a natural.
    static Color songRectColor(int midi, bool isRightHand);

    // ---- Overview-strip highlights for song notes ---------------------------------------
    // A song note is anything with `midi` and `isRightHand` (the song engine's notes), held
    // by value or by pointer; a chord is a range of them.
    static void enableSongRectMiniMarimba(int midi, bool isRightHand);
    static void DisableSongRectMiniMarimba(int midi);
    // Chord highlight in the song engine's current view and play modes (its static fields,
    // which the engine passes: the keyboard does not read the engine).
    template <class Chord>
    static void EnableSongRectMiniMarimba(const Chord& notes, GameViewMode gameViewMode,
                                          GamePlayMode gamePlayMode);

    template <class Note>
    requires(!std::ranges::range<Note>) static void enableSongRectMiniMarimba(const Note& note) {
        enableSongRectMiniMarimba(noteOf(note).midi, noteOf(note).isRightHand);
    }
    template <class Note>
    requires(!std::ranges::range<Note>) static void DisableSongRectMiniMarimba(const Note& note) {
        DisableSongRectMiniMarimba(int(noteOf(note).midi));
    }
    template <std::ranges::range Chord> static void DisableSongRectMiniMarimba(const Chord& notes) {
        for (const auto& n : notes)
            DisableSongRectMiniMarimba(noteOf(n).midi);
    }

  private:
    static void enableSupportRectOf(int midi);

    template <class T> static const auto& noteOf(const T& n) {
        if constexpr (requires { n.midi; }) {
            return n;
        } else {
            return *n;
        }
    }
};

template <class Chord>
void Marimba::EnableSongRectMiniMarimba(const Chord& notes, GameViewMode gameViewMode,
                                        GamePlayMode gamePlayMode) {
    if (gameViewMode == GameViewMode::VIEW_MODE_CIRCLE) {
        for (const auto& n : notes)
            enableSongRectMiniMarimba(noteOf(n).midi, noteOf(n).isRightHand);
        return;
    }
    // Where the app plays the left hand only the right hand gets the support rectangle.
    const bool rightHandOnly = isRightHandOnly(gamePlayMode);
    for (const auto& n : notes) {
        const auto& note = noteOf(n);
        enableSongRectMiniMarimba(note.midi, note.isRightHand);
        if (!rightHandOnly || note.isRightHand)
            enableSupportRectOf(note.midi);
    }
}
