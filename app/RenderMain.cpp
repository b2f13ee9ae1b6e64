// tonvale-render: `tonvale render`, started by tonvale with the same command line. It links the
// app's song, keyboard and audio classes, but no window, input or audio device.
#include "RenderCommand.h"

#include <cstring>
#include <iostream>

int main(int argc, char** argv) {
    // tonvale hands over its whole command line: "tonvale render FILE.mid ...".
    if (argc < 2 || std::strcmp(argv[1], "render") != 0) {
        std::cerr << "usage: tonvale render FILE.mid -o OUT.wav [OPTIONS]\n";
        return 1;
    }
    return tonvale::app::runRenderCommand(argc - 1, argv + 1);
}
