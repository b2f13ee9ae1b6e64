// songc: compiles a song written in Tonvale's song notation into a Standard MIDI File.
//
//   songc SONG.song OUT.mid     write the MIDI file (atomically: temporary file, then rename)
//   songc --dump SONG.song      print what the file will hold: "ppq", "time", "tempo TICK US",
//                               "note START LENGTH PITCH CHANNEL", "end TICK"
// Errors go to standard error as FILE:LINE:COLUMN: message, with exit status 1.

#include "SmfWriter.h"
#include "SongCompiler.h"

#include "platform/AtomicFile.h"

#include <cerrno>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>

namespace {

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    if (!tonvale::files::writeFileAtomic(path, bytes))
        throw std::runtime_error("cannot write " + path + ": " +
                                 std::generic_category().message(errno));
}

void dump(const songc::Score& score) {
    std::cout << "ppq " << score.ppq << "\n";
    std::cout << "time " << score.numerator << " " << score.denominator << "\n";
    for (const auto& t : score.tempos)
        std::cout << "tempo " << t.tick << " " << t.microsPerQuarter << "\n";
    for (const auto& n : score.notes)
        std::cout << "note " << n.start << " " << n.length << " " << n.pitch << " " << n.channel
                  << "\n";
    std::cout << "end " << score.endTick << "\n";
}

} // namespace

int main(int argc, char** argv) {
    try {
        const std::string a1 = argc > 1 ? argv[1] : "";
        if (argc == 3 && a1 == "--dump") {
            dump(songc::compileSong(readText(argv[2]), argv[2]));
            return 0;
        }
        if (argc == 3 && a1.rfind("--", 0) != 0) {
            writeAtomically(argv[2],
                            songc::writeSmf(songc::compileSong(readText(argv[1]), argv[1])));
            return 0;
        }
        std::cerr << "usage: songc SONG.song OUT.mid | songc --dump SONG.song\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
