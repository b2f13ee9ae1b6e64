/*
 * Turns a bar's MIDI number and an instrument type into names, colours and textures, and carries
 * song highlights to the bars. Naming adds the type's pitch offset first, then splits the sum into
 * a pitch class, which indexes the twelve-entry tables, and an octave number. The highlight calls
 * find their bars through KeyboardObj and do nothing when it is null or has no bar for the number.
 * Some methods take the instrument as an argument while others read the shared Type, so changing
 * Type alters the latter's results at once.
 */
#include "keyboard/Marimba.h"

#include "keyboard/MarimbaBar.h"
#include "keyboard/MarimbaKeyboard.h"
#include "keyboard/MiniMarimbaBar.h"
#include "platform/scene/Image.h"

using Color = Marimba::Color;

const Color Marimba::COLOR_PINK{1.0f, 0.0f, 1.0f, 1.0f};

const std::array<std::string, 12> Marimba::NOTE_NAME_BASE_STRING = {"C", "C", "D", "D", "E", "F",
                                                                    "F", "G", "G", "A", "A", "B"};
// Runs parallel to the base names: entries 1, 3, 6, 8 and 10 carry the sign, the same pitch
// classes that isBlackNote() tests.
const std::array<std::string, 12> Marimba::NOTE_NAME_SHARP_STRING = {"",  "#", "",  "#", "",  "",
                                                                     "#", "",  "#", "",  "#", ""};
const std::array<std::string, 12> Marimba::NOTE_NAME_BASE_READABLE_STRING = {
    "Do", "Do", "Re", "Re", "Mi", "Fa", "Fa", "Sol", "Sol", "La", "La", "Si"};

const std::array<std::string, 5> Marimba::TYPE_NAME = {"Marimba", "Xylophone", "Vibraphone",
                                                       "Glockenspiel", "Tubular Bell"};

const std::array<Color, 5> Marimba::MINIMARIMBA_HANDLE_SUBCOLOR = {
    Color{1.0f, 1.0f, 1.0f, 0.5f}, Color{1.0f, 1.0f, 1.0f, 0.5f}, Color{0.0f, 0.0f, 0.0f, 0.3f},
    Color{0.0f, 0.0f, 0.0f, 0.3f}, Color{0.0f, 0.0f, 0.0f, 0.3f}};
const Color Marimba::MARIMBA_TYPE_BLACKNOTE_SUBCOLOR_3{0.24f, 0.24f, 0.24f, 1.0f};
const std::array<Color, 5> Marimba::MARIMBA_TYPE_SUBCOLOR = {
    Color{0.67f, 0.48f, 0.35f, 1.0f}, Color{0.8f, 0.8f, 0.8f, 1.0f}, Color{0.9f, 0.9f, 0.9f, 1.0f},
    Color{1.0f, 1.0f, 1.0f, 1.0f}, Color{1.0f, 1.0f, 1.0f, 1.0f}};
const std::array<Color, 5> Marimba::MARIMBA_BODY_TYPE_SUBCOLOR = {
    Color{0.39f, 0.39f, 0.39f, 1.0f}, Color{1.0f, 1.0f, 1.0f, 1.0f},
    Color{0.39f, 0.39f, 0.39f, 1.0f}, Color{0.39f, 0.39f, 0.39f, 1.0f},
    Color{1.0f, 1.0f, 1.0f, 1.0f}};

// Clearing KeyboardObj also turns the highlight calls into no-ops until a controller is set again.
void Marimba::resetToLaunchValues() {
    TextNoteMode = 1;
    Type = 0;
    IsEnableRoll = true;
    MainObj = nullptr;
    SongNoteBuilderObj = nullptr;
    KeyboardObj = nullptr;
}

int Marimba::pitchOffset(int type) {
    switch (type) {
    case 1:
        return MIDI_G4 - 48; // 19
    case 3:
        return MIDI_C4 - 48; // 12
    case 4:
        return MIDI_C5 - 48; // 24
    default:
        return 0;
    }
}

// Judges the sounding pitch, so the row depends on Type: MIDI 58 is black on the marimba (58 % 12
// = 10), but on the xylophone it sounds 77 and is a natural (77 % 12 = 5).
bool Marimba::isBlackNote(int midi) {
    // Octave offsets of types 3 and 4 keep the pitch class; only the xylophone's +19 moves it.
    const int q = ((Type == 1 ? midi + 19 : midi) % 12 + 12) % 12;
    return q == 1 || q == 3 || q == 6 || q == 8 || q == 10;
}

namespace {
// The second modulo keeps negative pitches inside the tables: -1 gives 11, not -1.
int pitchClass(int p) {
    return (p % 12 + 12) % 12;
}
// Rounds down below zero, where plain division would round towards it: 60 gives 4, 0 gives -1 and
// -1 gives -2.
int octaveOf(int p) {
    return (p >= 0 ? p / 12 : (p - 11) / 12) - 1;
}
} // namespace

std::string Marimba::GetMidiFullName(int midi) {
    return fullNameFor(midi, Type);
}

std::string Marimba::fullNameFor(int midi, int type) {
    const int p = midi + pitchOffset(type);
    const int c = pitchClass(p);
    return NOTE_NAME_BASE_STRING[c] + std::to_string(octaveOf(p)) + NOTE_NAME_SHARP_STRING[c];
}

// For MIDI 51 on the marimba, modes 1 to 4 give "D3#", "D#", "Re3#" and "Re#".
std::string Marimba::GetTextNote(int midi) {
    const int p = midi + pitchOffset(Type);
    const int c = pitchClass(p);
    switch (TextNoteMode) {
    case 1:
        return fullNameFor(midi, Type);
    case 2:
        return NOTE_NAME_BASE_STRING[c] + NOTE_NAME_SHARP_STRING[c];
    case 3:
        return NOTE_NAME_BASE_READABLE_STRING[c] + std::to_string(octaveOf(p)) +
               NOTE_NAME_SHARP_STRING[c];
    case 4:
        return NOTE_NAME_BASE_READABLE_STRING[c] + NOTE_NAME_SHARP_STRING[c];
    default:
        return {};
    }
}

const std::string& Marimba::GetMarimbaTypeName(int type) {
    // Static, so the reference returned for an out-of-range type stays valid after the call.
    static const std::string none;
    return type >= 0 && type < 5 ? TYPE_NAME[type] : none;
}

namespace {
MarimbaBar* barAt(int midi) {
    return Marimba::KeyboardObj ? Marimba::KeyboardObj->barOf(midi) : nullptr;
}
MiniMarimbaBar* miniBarAt(int midi) {
    return Marimba::KeyboardObj ? Marimba::KeyboardObj->miniBarOf(midi) : nullptr;
}
} // namespace

void Marimba::paintBar(tonvale::scene::Image& image, int midi, int type) {
    // Types share textures in pairs: 0 and 1 use entry 0, 2 and 3 use entry 1, and 4 uses entry 2.
    // Without textures the image keeps its picture and only the tint changes.
    if (KeyboardObj && KeyboardObj->textures)
        image.setImageKey((*KeyboardObj->textures)[std::size_t(type / 2)]);
    const bool darkAccidental = type == 3 && isBlackNote(midi);
    image.setColor(darkAccidental ? MARIMBA_TYPE_BLACKNOTE_SUBCOLOR_3
                                  : MARIMBA_TYPE_SUBCOLOR[std::size_t(type)]);
}

Color Marimba::songRectColor(int midi, bool isRightHand) {
    if (!isRightHand)
        return Color{1.0f, 1.0f, 1.0f, 1.0f};
    return isBlackNote(midi) ? COLOR_PINK : Color{0.0f, 1.0f, 0.0f, 1.0f};
}

void Marimba::enableSongRectMiniMarimba(int midi, bool isRightHand) {
    if (MiniMarimbaBar* mini = miniBarAt(midi))
        mini->enableSongRect(songRectColor(midi, isRightHand));
}

// Clears the strip and the keyboard bar together, so callers need not remember whether the view
// and play mode had lit a support rectangle.
void Marimba::DisableSongRectMiniMarimba(int midi) {
    if (MiniMarimbaBar* mini = miniBarAt(midi))
        mini->disableSongRect();
    if (MarimbaBar* bar = barAt(midi))
        bar->disableSupportRect();
}

void Marimba::enableSupportRectOf(int midi) {
    if (MarimbaBar* bar = barAt(midi))
        bar->enableSupportRect();
}
