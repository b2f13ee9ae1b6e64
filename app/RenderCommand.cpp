/*
 * Turns a MIDI file into a WAV file in one run. The options are parsed first, then the song is
 * read whole, grouped into chords and checked against the keyboard, and only then is the output
 * opened. The chords are mixed in order, and samples that no later chord can change go to the
 * writer along the way. Mistakes in the options travel to the entry point as UsageError, while the
 * later failures handled here become a message and exit code 1.
 */
#include "RenderCommand.h"

#include "BankBarSource.h"
#include "WavStreamWriter.h"

#include "keyboard/Marimba.h"
#include "platform/AtomicFile.h"
#include "platform/WavFormat.h"
#include "platform/audio/Resources.h"
#include "platform/audio/ReverbFilter.h"
#include "platform/midi/MidiError.h"
#include "recording/WavUtility.h"
#include "shell/Main.h"
#include "song/SongFitter.h"
#include "song/SongNoteBuilder.h"
#include "song/SongRenderer.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace tonvale::app {

namespace {

// The instruments by their option names, in type order (0..4).
constexpr std::array<std::string_view, 5> INSTRUMENTS = {"marimba", "xylophone", "vibraphone",
                                                         "glockenspiel", "tubular-bell"};

// type is a position in INSTRUMENTS and speedIndex one in the speed tables of Main, so reordering
// a table changes what the stored numbers and these defaults mean.
struct RenderOptions {
    bool help = false;
    std::string input;
    std::string output;
    int type = 0;
    std::size_t speedIndex = 2; // x1
    int transpose = 0;
    bool roll = true;
    int reverbPreset = -1; // none: the file equals the app's export
};

// A mistake in the command line; what() is the message for the user.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Compares without regard to case, so "Tubular-Bell" finds "tubular-bell". The sizes come first
// because std::equal would otherwise read past a shorter b; the casts are needed because tolower
// is undefined for negative char values.
bool sameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Takes any range whose elements convert to string_view, which lets the arrays and vectors of
// names here share it. The separator goes in front of a word once the text has content, so none
// trails at the end.
std::string joined(auto&& words, std::string_view separator) {
    std::string text;
    for (std::string_view w : words) {
        if (!text.empty())
            text += separator;
        text += w;
    }
    return text;
}

// Keeps the order of the table, so that an index found in this list also picks the factor from
// SONG_SPEED_MODIFILE. A name needs at least one character, since substr(1) throws on an empty
// view.
std::vector<std::string_view> speedNames() {
    std::vector<std::string_view> names;
    for (const std::string& n : Main::SONG_SPEED_MODIFILE_NAME)
        names.push_back(std::string_view(n).substr(1)); // without the "x"
    return names;
}

RenderOptions parse(int argc, char** argv) {
    RenderOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes the next word even when it starts with '-', which is what lets "--transpose -3"
        // work. The view points into argv and stays valid after parsing.
        auto value = [&]() -> std::string_view {
            if (i + 1 >= argc)
                throw UsageError("option " + std::string(arg) + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            // Leaves before the checks for the two file names, so help can be asked for without
            // them; words after it are not looked at.
            o.help = true;
            return o;
        } else if (arg == "-o" || arg == "--output") {
            o.output = value();
            if (o.output.empty())
                throw UsageError("option -o needs a file name");
        } else if (arg == "--instrument") {
            const std::string_view name = value();
            auto it = std::find_if(INSTRUMENTS.begin(), INSTRUMENTS.end(),
                                   [&](std::string_view n) { return sameWord(n, name); });
            if (it == INSTRUMENTS.end())
                throw UsageError("unknown instrument '" + std::string(name) + "' (choose from " +
                                 joined(INSTRUMENTS, ", ") + ")");
            o.type = int(it - INSTRUMENTS.begin());
        } else if (arg == "--speed") {
            std::string_view speed = value();
            if (!speed.empty() && (speed[0] == 'x' || speed[0] == 'X'))
                speed.remove_prefix(1);
            const auto names = speedNames();
            // Speeds are compared as text, not as numbers, so only the spellings in the table
            // count, with or without the "x".
            auto it = std::find(names.begin(), names.end(), speed);
            if (it == names.end())
                throw UsageError("unknown speed '" + std::string(speed) + "' (choose from " +
                                 joined(names, ", ") + ")");
            o.speedIndex = std::size_t(it - names.begin());
        } else if (arg == "--transpose") {
            const std::string_view text = value();
            const char* end = text.data() + text.size();
            // from_chars accepts a minus but no plus, so a leading plus is stepped over: "+3"
            // gives 3. "3.5" stops at the point and is refused, as is a "+" alone.
            const char* first = text.data() + (!text.empty() && text[0] == '+' ? 1 : 0);
            auto [ptr, ec] = std::from_chars(first, end, o.transpose);
            if (text.empty() || ec != std::errc() || ptr != end)
                throw UsageError("--transpose wants a whole number of semitones, not '" +
                                 std::string(text) + "'");
        } else if (arg == "--no-roll") {
            o.roll = false;
        } else if (arg == "--reverb") {
            const std::string_view name = value();
            const auto& presets = audio::ReverbFilter::presetNames();
            auto it = std::find_if(presets.begin(), presets.end(),
                                   [&](std::string_view n) { return sameWord(n, name); });
            if (it == presets.end())
                throw UsageError("unknown reverb preset '" + std::string(name) + "' (choose from " +
                                 joined(presets, ", ") + ")");
            o.reverbPreset = int(it - presets.begin());
        } else if (!arg.empty() && arg[0] == '-') {
            // There is no "--" escape here: an input whose name starts with '-' needs a path in
            // front, as in "./-song.mid".
            throw UsageError("unknown option '" + std::string(arg) + "'");
        } else if (o.input.empty()) {
            o.input = arg;
        } else {
            throw UsageError("one MIDI file only ('" + o.input + "' and '" + std::string(arg) +
                             "')");
        }
    }
    // Asked only after the loop, because the file names and options may come in any order.
    if (o.input.empty())
        throw UsageError("no MIDI file given");
    if (o.output.empty())
        throw UsageError("no output file given (-o OUT.wav)");
    return o;
}

// nullopt means the file could not be read. An empty file gives an empty vector instead and is
// left to the MIDI reader to judge.
std::optional<std::vector<std::uint8_t>> readFile(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    if (in.bad())
        return std::nullopt;
    return bytes;
}

// A bar of 40 cells redrawn in place; only when stderr is a terminal.
class ProgressBar {
  public:
    ProgressBar(std::ostream& err, bool shown) : err_(err), shown_(shown) {}
    // Draws only when the percentage changes, so a song of many chords does not flood the
    // terminal. 37 percent fills 37 * 40 / 100 = 14 cells. percent must stay within 0..100, or one
    // of the two cell counts turns negative and becomes a huge string length.
    void show(int percent) {
        if (!shown_ || percent == last_)
            return;
        last_ = percent;
        const int cells = percent * 40 / 100;
        err_ << "\rRendering [" << std::string(std::size_t(cells), '#')
             << std::string(std::size_t(40 - cells), ' ') << "] " << percent << "%" << std::flush;
    }
    // last_ is still -1 when nothing was drawn, and then no line break is written. The error paths
    // call this before their message, so that it starts on a line of its own.
    void end() {
        if (shown_ && last_ >= 0)
            err_ << '\n' << std::flush;
    }

  private:
    std::ostream& err_;
    bool shown_;
    int last_ = -1;
};

// Returns the exit code. The checks on the song come before the writer is made, so an unreadable
// input or a refused transposition leaves an existing output file as it was.
int render(const RenderOptions& o, std::ostream& err, bool progress) {
    const auto bytes = readFile(o.input);
    if (!bytes) {
        err << "tonvale render: cannot read " << o.input << '\n';
        return 1;
    }
    // The song is prepared as the song menu prepares it, so the chords, the transposition's
    // range and the timing are the app's own.
    SongNoteBuilder song;
    int midiMin = 0, midiMax = 0;
    bool hasNotes = false;
    try {
        hasNotes = song.prepairSong(std::span<const std::uint8_t>(*bytes), midiMin, midiMax);
    } catch (const midi::MidiError& e) {
        err << "tonvale render: " << o.input
            << " is not a MIDI file this reader takes: " << e.what() << '\n';
        return 1;
    }
    // The range check and noteList.back() below rely on there being at least one note.
    if (!hasNotes) {
        err << "tonvale render: " << o.input << " has no notes to render\n";
        return 1;
    }
    // The limits are how far the lowest and the highest note can move. On bars 48 to 89, a song
    // from 60 to 72 allows -12 to 17. A song wider than the keyboard gives a lowest above the
    // highest, and every transposition is refused.
    const int lowest = SongFitter::LOWEST_BAR - midiMin;
    const int highest = SongFitter::HIGHEST_BAR - midiMax;
    if (o.transpose < lowest || o.transpose > highest) {
        err << "tonvale render: a transposition of " << o.transpose
            << " moves notes of this song off the keyboard; it allows " << lowest << " to "
            << highest << '\n';
        return 1;
    }

    const float speed = Main::SONG_SPEED_MODIFILE[o.speedIndex];
    const std::vector<SongNoteBuilder::Chord> chords =
        SongNoteBuilder::processNoteList(song.noteList, song.midiTempo, o.transpose);
    // The buffer's length is derived from where the last note starts and from the speed. The list
    // before transposition serves for this, since transposing changes pitch and not time.
    const std::int64_t last =
        SongNoteBuilder::timeToCount(song.midiTempo.microsecondsAt(song.noteList.back().startTick));

    // Reads errno, so it has to be called directly after the step that failed. The progress line
    // is therefore ended before the commit and not between the commit and this message.
    auto cannotWrite = [&] {
        err << "tonvale render: cannot write " << o.output << ": " << std::strerror(errno) << '\n';
        return 1;
    };
    ProgressBar bar(err, progress);
    try {
        std::optional<audio::ReverbFilter> reverb;
        if (o.reverbPreset >= 0) {
            reverb.emplace();
            reverb->setPreset(o.reverbPreset);
        }
        const std::int64_t length = SongRenderer::bufferLength(last, speed);
        // Dropped without its commit on any way out below, the file leaves nothing behind.
        WavStreamWriter file(o.output, std::size_t(std::max<std::int64_t>(length, 0)),
                             SongRenderer::SAMPLE_RATE);
        if (!file.ok())
            return cannotWrite();
        // The callback refers to file and the renderer is given the address of the reverb, so both
        // are declared before it and outlive it. A null reverb leaves the mix dry.
        SongRenderer renderer(
            length, [&](std::span<const float> finished) { file.add(finished); },
            reverb ? &*reverb : nullptr);
        BankBarSource bars(o.type);
        // Repeated notes may stay in the list, as preload reads each bar once. Loading everything
        // here uses its threads and brings out a missing sample before the first chord is mixed.
        std::vector<int> used;
        for (const SongNoteBuilder::Chord& chord : chords)
            for (const SongNoteBuilder::SongNoteType& note : chord)
                used.push_back(note.midi);
        bars.preload(used);
        // Needs the chords in order of their start: a later chord that began earlier would have to
        // be mixed into samples already handed to the file.
        for (std::size_t i = 0; i < chords.size(); ++i) {
            // Everything before this chord is final: it goes to the file now.
            renderer.flushBefore(SongRenderer::noteStart(chords[i].front().timeToAppear, speed));
            renderer.renderChord(chords[i], speed, o.roll, bars);
            // Counts the chord just mixed, so three chords show 33, 66 and 100.
            bar.show(int((i * 100 + 100) / chords.size()));
        }
        // The loop flushes only up to the start of the last chord; the rest of the sound has to
        // reach the file before the commit.
        renderer.finish();
        bar.end();
        if (!file.commit())
            return cannotWrite();
    } catch (const ResourceError& e) {
        bar.end();
        err << "tonvale render: the sample bank is incomplete: " << e.what()
            << " (TONVALE_ASSETS_DIR names the assets folder)\n";
        return 1;
    } catch (const std::bad_alloc&) {
        bar.end();
        err << "tonvale render: not enough memory for a song this long\n";
        return 1;
    } catch (const std::length_error& e) {
        bar.end();
        err << "tonvale render: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

} // namespace

// The lists of instruments, speeds and presets come from the tables the parser searches, so a new
// entry appears here by itself. The defaults named beside them are fixed text and must be kept in
// step with RenderOptions.
std::string renderUsage() {
    return "Usage: tonvale render FILE.mid -o OUT.wav [OPTIONS]\n"
           "\n"
           "Renders a song into a WAV file (one channel, 16 bits, 44100 Hz) without playing it:\n"
           "the same file the app's Export button writes for the same settings, made as fast\n"
           "as the machine allows.\n"
           "\n"
           "Options:\n"
           "  -o, --output OUT.wav   the file to write (replaced when it exists)\n"
           "  --instrument NAME      " +
           joined(INSTRUMENTS, ", ") +
           "\n"
           "                         (default marimba)\n"
           "  --speed S              " +
           joined(speedNames(), ", ") +
           " (default 1): note onsets\n"
           "                         move, the notes keep their pitch and length\n"
           "  --transpose N          semitones up (or down, negative); refused when it moves\n"
           "                         notes off the keyboard (MIDI 48..89), with the range allowed\n"
           "  --no-roll              long notes as single strikes, not rolls\n"
           "  --reverb PRESET        the result through the reverb with one of its presets:\n"
           "                         " +
           joined(audio::ReverbFilter::presetNames(), ", ") +
           "\n"
           "                         (default none, which gives the app's export exactly)\n"
           "  -h, --help             show this help and exit\n"
           "\n"
           "A progress bar is drawn on standard error when it is a terminal. Exit status 0, or 1\n"
           "with a message when the input cannot be read, the output cannot be written or an\n"
           "option is wrong; nothing is left half-written.\n"
           "\n"
           "Environment:\n"
           "  TONVALE_ASSETS_DIR  the assets folder with the sample banks\n";
}

// A wrong option gives 1 here, as the help text says, whereas CommandLineTools::main answers its
// own with 2.
int runRenderCommand(int argc, char** argv, std::ostream& out, std::ostream& err, bool progress) {
    RenderOptions options;
    try {
        options = parse(argc, argv);
    } catch (const UsageError& e) {
        err << "tonvale render: " << e.what() << " (see tonvale render --help)\n";
        return 1;
    }
    if (options.help) {
        out << renderUsage();
        return out ? 0 : 1;
    }
    return render(options, err, progress);
}

// The terminal test is on standard error, where the bar is drawn, so redirecting standard output
// alone does not hide it.
int runRenderCommand(int argc, char** argv) {
    return runRenderCommand(argc, argv, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}

} // namespace tonvale::app
