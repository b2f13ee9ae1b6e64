/*
 * Turns argv into one CommandLine in a single left-to-right pass: an option fills its field, and a
 * mistake leaves as an exception carrying the text for the user. The words inspect and render
 * count only as the first argument and end the pass at once, so whatever follows them stays unread
 * for the tool that takes over. The help text is a plain literal, so a change to the options or to
 * the default size has to be repeated there by hand.
 */
#include "CommandLine.h"

#include <charconv>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace tonvale::app {

namespace {

// Splits at the first 'x': "800x600" gives 800 and 600, while "800x600x2" fails because "600x2" is
// no whole number. On failure width may already be overwritten; parse throws then, so no caller
// sees the half-changed pair.
bool parseSize(std::string_view text, int& width, int& height) {
    auto x = text.find('x');
    if (x == std::string_view::npos)
        return false;
    auto number = [](std::string_view s, int& out) {
        // from_chars stops at the first character that is not part of the number, so the end has
        // to be compared too: "640px" converts to 640 but is refused.
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        return !s.empty() && ec == std::errc() && end == s.data() + s.size() && out >= 16 &&
               out <= 16384;
    };
    return number(text.substr(0, x), width) && number(text.substr(x + 1), height);
}

} // namespace

CommandLine CommandLine::parse(int argc, char** argv) {
    CommandLine cl;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Moves i onto the value, so the loop's own step then passes it. The next word is taken
        // whatever it looks like: "--script --demo" names a script file "--demo".
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::invalid_argument("option " + std::string(arg) + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            cl.help = true;
        } else if (arg == "--version") {
            cl.version = true;
        } else if (arg == "--headless") {
            cl.headless = true;
        } else if (arg == "--demo") {
            cl.demo = true;
        } else if (arg == "--script") {
            cl.script = value();
            if (cl.script.empty())
                throw std::invalid_argument("option --script needs a file name");
        } else if (arg == "--size") {
            std::string size = value();
            if (!parseSize(size, cl.width, cl.height))
                throw std::invalid_argument(
                    "option --size wants WIDTHxHEIGHT in pixels (16..16384), not '" + size + "'");
        } else if (arg == "render" && i == 1) {
            // After another option, as in "--headless render", the word is no command and becomes
            // the song file's name.
            cl.render = true;
            return cl;
        } else if (arg == "inspect" && i == 1) {
            cl.inspect = true;
            // The inspector is given argv from this index on, so its argv[0] is the word "inspect"
            // and its argv[1] the file.
            cl.inspectArgIndex = i;
            return cl;
        } else if ((!arg.empty() && arg.front() != '-') || (arg == "--" && i + 1 < argc)) {
            // "--" names a file whose name starts with '-'.
            std::string file = arg == "--" ? argv[++i] : std::string(arg);
            if (!cl.songFile.empty())
                throw std::invalid_argument("one song file at a time, not both '" + cl.songFile +
                                            "' and '" + file + "'");
            cl.songFile = std::move(file);
        } else {
            // An empty argument, a lone "-" and a "--" with nothing after it end up here too.
            throw std::invalid_argument("unknown option '" + std::string(arg) +
                                        "' (see tonvale --help)");
        }
    }
    return cl;
}

std::string CommandLine::usage() {
    return "Usage: tonvale [OPTIONS] [SONG.mid]\n"
           "       tonvale inspect FILE.mid\n"
           "       tonvale render FILE.mid -o OUT.wav [OPTIONS]   (see tonvale render --help)\n"
           "\n"
           "A virtual mallet-percussion instrument.\n"
           "\n"
           "Options:\n"
           "  --help           show this help and exit\n"
           "  --version        show the version and exit\n"
           "  --headless       run without a window (time advances 1/60 s per frame)\n"
           "  --script FILE    run the automation script FILE, one command per line\n"
           "  --demo           show the small demonstration scene\n"
           "  --size WxH       window size in pixels (default 1280x720)\n"
           "\n"
           "SONG.mid, a Standard MIDI File, opens in the tutorial (as does a file dropped on the\n"
           "window), fitted to the keyboard unless the settings say otherwise.\n"
           "\n"
           "Script commands (coordinates in layout units, PATH like \"UICanvas/#0/Label\"):\n"
           "  tap PATH | press X Y | move X Y | release | press2 X Y | move2 X Y | release2\n"
           "  frames N | wait SECONDS | wait-network (until no download is in flight)\n"
           "  key NAME | key-down NAME | key-repeat NAME | key-up NAME | type TEXT\n"
           "  screenshot FILE.png|FILE.jpg\n"
           "  capture-start | capture-save FILE.wav | dump PATH | dump-tree\n"
           "  expect PATH PROPERTY VALUE | drop FILE (as if dropped on the window) | quit\n"
           "\n"
           "Environment:\n"
           "  TONVALE_DATA_DIR    the private data folder (default: the user's data folder);\n"
           "                      when it cannot be created or written, nothing is saved\n"
           "  TONVALE_ASSETS_DIR  the assets folder (art, sample banks, songs)\n"
           "  TONVALE_FONT        the TrueType font of every label (default: DejaVu Sans)\n";
}

} // namespace tonvale::app
