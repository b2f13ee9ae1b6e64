#pragma once
// ScriptCommand: one parsed line of an automation script (tonvale --script FILE).

#include <string>

namespace tonvale::app {

struct ScriptCommand {
    enum class Kind {
        Tap,          // tap PATH
        Press,        // press X Y / press2 X Y   (layout units)
        Move,         // move X Y  / move2 X Y
        Release,      // release   / release2
        Frames,       // frames N
        Wait,         // wait SECONDS
        WaitNetwork,  // wait-network: frames until no download is in flight
        Key,          // key NAME (a window's key name; text holds it as a window sends it):
                      // the key goes down and comes up again
        KeyDown,      // key-down NAME: goes down and stays down
        KeyRepeat,    // key-repeat NAME: one auto-repeat of a key held down
        KeyUp,        // key-up NAME
        Type,         // type TEXT
        Screenshot,   // screenshot FILE.png | FILE.jpg (the format follows the name)
        CaptureStart, // capture-start
        CaptureSave,  // capture-save FILE.wav
        Dump,         // dump PATH
        DumpTree,     // dump-tree
        Expect,       // expect PATH PROPERTY VALUE
        Drop,         // drop FILE (a file dropped on the window)
        Quit,         // quit
    };

    Kind kind = Kind::Quit;
    int line = 0;   // 1-based line in the script file
    int finger = 0; // 0 for press/move/release, 1 for press2/move2/release2
    float x = 0.0f; // press, move
    float y = 0.0f;
    int count = 0;        // frames
    double seconds = 0.0; // wait
    std::string path;     // tap, dump, expect: object path; screenshot, capture-save, drop: file
    std::string property; // expect
    std::string text;     // key name, typed text, expected value
};

} // namespace tonvale::app
