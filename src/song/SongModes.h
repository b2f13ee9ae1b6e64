#pragma once
// The song engine's play and view modes. SongNoteBuilder nests them under these names; they
// live in their own header so that the keyboard and the overview strip, which read the modes,
// need not include the song engine.

enum class GamePlayMode {
    PLAY_MODE_FULL = 0,                       // the player strikes every note of a chord
    PLAY_MODE_RIGHT_AND_AUTO_LEFT_MARIMBA = 1, // the app plays the left hand on the bars
    PLAY_MODE_RIGHT_AND_AUTO_LEFT_PIANO = 2,   // the app plays the left hand on the piano
    PLAY_MODE_RIGHT_ONLY = 3,                  // left-hand notes go silently
    PLAY_MODE_REAL_TIME = 4,                   // the clock never waits for the player
    PLAY_MODE_AUTO = 5,                        // the app plays every note
};

enum class GameViewMode {
    VIEW_MODE_CIRCLE = 0,           // circle markers approach the bars
    VIEW_MODE_SUBRECT = 1,          // note sub-rectangles fall onto the bars
    VIEW_MODE_SUBRECT_AND_RECT = 2, // sub-rectangles, and the song rectangle lights too
};

// Modes 1, 2 and 3 leave the left hand to the app (or to silence): the player strikes only the
// right-hand note of a chord.
constexpr bool isRightHandOnly(GamePlayMode mode) {
    return mode == GamePlayMode::PLAY_MODE_RIGHT_AND_AUTO_LEFT_MARIMBA ||
           mode == GamePlayMode::PLAY_MODE_RIGHT_AND_AUTO_LEFT_PIANO ||
           mode == GamePlayMode::PLAY_MODE_RIGHT_ONLY;
}
