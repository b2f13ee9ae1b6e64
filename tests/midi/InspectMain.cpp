// A stand-alone `inspect` for the tests, taking the same arguments as `tonvale`:
// midi_inspect inspect FILE.mid
#include "InspectCommand.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "inspect") != 0) {
        std::fputs("usage: midi_inspect inspect FILE.mid\n", stderr);
        return 1;
    }
    return runInspectCommand(argc - 1, argv + 1);
}
