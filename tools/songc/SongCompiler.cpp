/*
 * Compiles the text of a song into a Score in two passes. The constructor sorts the lines into
 * parts, voices, tokens and the play order; run() then compiles the parts in that order, each
 * starting at the tick where the one before ended, and finish() sorts the result and refuses
 * overlaps. Notes and tempos gather in score_, while the state of a voice lives only for one pass
 * through a part. An error throws SongError at once, so only the first is reported. run() appends
 * to the members and is meant to be called once per object.
 */
#include "SongCompiler.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <tuple>

namespace songc {
namespace {

// Line and column count from 1 and travel with the text, because many errors show up only in the
// second pass, long after the line was read.
struct Token {
    std::string text;
    int line = 0;
    int column = 0;
};

// One voice of a part. Lines that repeat the voice's name add to the same tokens, so a voice can
// run over many lines.
struct VoiceText {
    std::string name;
    std::vector<Token> tokens;
};

struct Part {
    std::string name;
    int line = 0;
    std::vector<VoiceText> voices; // in order of first appearance
};

// A comment starts with '#' at the start of a line or after a blank; elsewhere '#' is a sharp.
std::string stripComment(const std::string& s) {
    // Only the tail is cut, so a position in the result is the same position in the raw line.
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(s[i - 1]))))
            return s.substr(0, i);
    return s;
}

// Removing '\r' lets files with CRLF line ends through.
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return "";
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

class Compiler {
  public:
    // The whole first pass runs here, so constructing a Compiler can already throw SongError.
    Compiler(const std::string& source, std::string fileName) : file_(std::move(fileName)) {
        parseLines(source);
    }

    Score run() {
        if (!sawTempo_)
            fail(1, 1, "missing 'tempo' line");
        if (parts_.empty())
            fail(1, 1, "no notes");
        if (playOrder_.empty()) {
            if (explicitParts_)
                fail(1, 1, "parts are defined but there is no 'play' line");
            // The empty name is the key addVoiceLine() gives the implicit part. It cannot clash
            // with a written one, because 'part' demands a name.
            playOrder_.push_back({"", 1, 1});
        }
        // The tick where the next part begins. A part named twice in 'play' is compiled twice, at
        // two different starts.
        std::int64_t cursor = 0;
        for (const Token& name : playOrder_) {
            auto it = partIndex_.find(name.text);
            if (it == partIndex_.end())
                fail(name.line, name.column, "unknown part '" + name.text + "'");
            cursor = compilePart(parts_[it->second], cursor);
        }
        // Taken from the cursor and not from the last note, so that rests at the end count.
        score_.endTick = cursor;
        finish();
        return score_;
    }

  private:
    // ---- lines ---------------------------------------------------------------------------

    void parseLines(const std::string& source) {
        std::istringstream in(source);
        std::string raw;
        int lineNo = 0;
        while (std::getline(in, raw)) {
            ++lineNo;
            const std::string line = trim(stripComment(raw));
            if (line.empty())
                continue;
            const auto space = line.find_first_of(" \t");
            const std::string word = line.substr(0, space);
            const std::string rest = space == std::string::npos ? "" : trim(line.substr(space));
            const int restColumn = int(raw.find(rest.empty() ? word : rest)) + 1;
            if (word == "title") {
                score_.title = rest;
            } else if (word == "tempo") {
                // A 'part' line fills parts_ too, so the tempo must precede it as well as the
                // notes.
                if (!parts_.empty())
                    fail(lineNo, 1, "'tempo' must come before the notes");
                // Replaces the list instead of adding to it, which leaves exactly one tempo at
                // tick 0 however often the line is given.
                score_.tempos = {{0, tempoFromText(rest, lineNo, restColumn)}};
                sawTempo_ = true;
            } else if (word == "time") {
                if (!parts_.empty())
                    fail(lineNo, 1, "'time' must come before the notes");
                parseTimeSignature(rest, lineNo, restColumn);
            } else if (word == "ppq") {
                // The tick table in parseDuration() holds only for 480 ticks per quarter.
                fail(lineNo, 1, "the resolution is fixed at 480 ticks per quarter note");
            } else if (word == "part") {
                if (rest.empty() || rest.find_first_of(" \t") != std::string::npos)
                    fail(lineNo, restColumn, "a part needs one name");
                if (partIndex_.count(rest))
                    fail(lineNo, restColumn, "part '" + rest + "' defined twice");
                if (!playOrder_.empty())
                    fail(lineNo, 1, "'part' after 'play'");
                explicitParts_ = true;
                // The size before the push is the index of the part about to be added.
                partIndex_[rest] = parts_.size();
                parts_.push_back({rest, lineNo, {}});
            } else if (word == "play") {
                if (!explicitParts_)
                    fail(lineNo, 1, "'play' needs parts");
                if (!playOrder_.empty())
                    fail(lineNo, 1, "a second 'play' line");
                for (const Token& t : splitTokens(stripComment(raw), lineNo, raw.find(rest)))
                    playOrder_.push_back(t);
                if (playOrder_.empty())
                    fail(lineNo, 1, "'play' names no part");
            } else if (line.find(':') != std::string::npos &&
                       isVoiceName(line.substr(0, line.find(':')))) {
                // Passes the raw line, not the trimmed one, so that columns in messages match the
                // source.
                addVoiceLine(raw, lineNo);
            } else {
                fail(lineNo, 1, "unknown statement '" + word + "'");
            }
        }
    }

    // 'R' or 'L', then letters or digits: "R", "L2" and "Right" are names, "r" is not.
    // compilePart() picks the channel by the first letter.
    static bool isVoiceName(const std::string& name) {
        if (name.empty() || (name[0] != 'R' && name[0] != 'L'))
            return false;
        return std::all_of(name.begin() + 1, name.end(),
                           [](unsigned char c) { return std::isalnum(c); });
    }

    void addVoiceLine(const std::string& raw, int lineNo) {
        if (!sawTempo_)
            fail(lineNo, 1, "notes before the 'tempo' line");
        if (!playOrder_.empty())
            fail(lineNo, 1, "notes after 'play'");
        // A song without 'part' lines gets one nameless part at its first voice line.
        if (parts_.empty()) { // the implicit single part
            partIndex_[""] = 0;
            parts_.push_back({"", lineNo, {}});
        }
        const auto colon = raw.find(':');
        const std::string name = trim(raw.substr(0, colon));
        // Voice lines belong to the part opened last.
        Part& part = parts_.back();
        auto voice = std::find_if(part.voices.begin(), part.voices.end(),
                                  [&](const VoiceText& v) { return v.name == name; });
        if (voice == part.voices.end()) {
            part.voices.push_back({name, {}});
            // The push may have moved the elements, which makes the old iterator invalid.
            voice = part.voices.end() - 1;
        }
        const std::string body = stripComment(raw);
        for (Token& t : splitTokens(body, lineNo, colon + 1))
            voice->tokens.push_back(std::move(t));
    }

    // Splits on blanks; a '[' ... ']' chord with its suffix stays one token.
    std::vector<Token> splitTokens(const std::string& text, int lineNo, std::size_t from) {
        // Indexes run over the full line from the given offset, not over a cut-out piece, so index
        // plus 1 is the source column.
        std::vector<Token> out;
        std::size_t i = from;
        const std::size_t end = text.size();
        while (i < end) {
            if (std::isspace(static_cast<unsigned char>(text[i]))) {
                ++i;
                continue;
            }
            const std::size_t start = i;
            // Jumps to the bracket first, since blanks inside a chord must not end the token; the
            // loop below then takes the suffix. "[c4 e4]:8~ d4" gives two tokens.
            if (text[i] == '[') {
                const auto close = text.find(']', i);
                if (close == std::string::npos || close >= end)
                    fail(lineNo, int(i) + 1, "chord without ']'");
                i = close + 1;
            }
            while (i < end && !std::isspace(static_cast<unsigned char>(text[i])))
                ++i;
            out.push_back({text.substr(start, i - start), lineNo, int(start) + 1});
        }
        return out;
    }

    // Returns microseconds per quarter note: 120 gives 500000. The range is written as a negated
    // test so that NaN fails too. The slowest tempo, 10, gives 6000000, which still fits the three
    // bytes SmfWriter has for it.
    int tempoFromText(const std::string& text, int line, int column) {
        char* endp = nullptr;
        const double bpm = std::strtod(text.c_str(), &endp);
        if (text.empty() || *endp != '\0' || !(bpm >= 10 && bpm <= 1000))
            fail(line, column, "tempo '" + text + "' is not 10..1000 beats per minute");
        return int(std::lround(60000000.0 / bpm));
    }

    void parseTimeSignature(const std::string& text, int line, int column) {
        int num = 0, den = 0;
        char slash = 0;
        std::istringstream in(text);
        // Reading the last number up to the end of the text sets eof, so "3/4x" is refused. The
        // bit test accepts powers of two only (6 & 5 is 4, not 0), as the MIDI file stores an
        // exponent.
        if (!(in >> num >> slash >> den) || slash != '/' || !in.eof() || num < 1 || num > 32 ||
            den < 1 || den > 32 || (den & (den - 1)) != 0)
            fail(line, column, "time signature '" + text + "' is not like 3/4");
        score_.numerator = num;
        score_.denominator = den;
    }

    // ---- voices --------------------------------------------------------------------------

    struct VoiceState {
        int channel = 0;
        int velocity = 80;
        // Stays in force until another token gives a duration: in "c4:8 d4" both notes are
        // eighths. A voice begins with quarters.
        std::int64_t duration = 480;
        std::int64_t position = 0;
        // Tick of the latest bar sign, or the start of the part before the first one.
        std::int64_t lastBar = 0;
        bool firstBar = true;
        // Notes still waiting for their continuation. They are indexes, not pointers, because
        // score_.notes grows meanwhile.
        std::map<int, std::size_t> tied; // pitch -> index into score_.notes
        // The latest token with a '~', kept so that an error can point at the tie and not at what
        // follows it.
        Token tieToken;
    };

    // Compiles each voice from the same start tick and returns the common end. The voices must
    // last equally long, with the first one as the yardstick, or the next part would have no
    // single place to begin. A part without voices takes no time.
    std::int64_t compilePart(const Part& part, std::int64_t start) {
        std::optional<std::int64_t> end;
        std::string firstVoice;
        for (const VoiceText& voice : part.voices) {
            // Fresh for each voice and each playing of a part, so duration, velocity and bar
            // position do not carry over. Tempo changes do, since they go into score_.
            VoiceState state;
            state.channel = voice.name[0] == 'R' ? 0 : 1;
            // Starting velocities, the right hand louder than the left, until a "!vel=" token
            // changes them.
            state.velocity = state.channel == 0 ? 92 : 72;
            state.position = state.lastBar = start;
            for (const Token& t : voice.tokens)
                compileToken(state, t);
            // The state ends with the voice, so a tie cannot reach into the next part.
            if (!state.tied.empty())
                fail(state.tieToken.line, state.tieToken.column,
                     "tie at the end of voice " + voice.name + " leads nowhere");
            if (!end) {
                end = state.position;
                firstVoice = voice.name;
            } else if (*end != state.position) {
                // Blames the last token of the differing voice, or the part's own line when the
                // voice has no tokens.
                const Token& last =
                    voice.tokens.empty() ? Token{"", part.line, 1} : voice.tokens.back();
                fail(last.line, last.column,
                     "voice " + voice.name + " of part '" + part.name + "' lasts " +
                         describeTicks(state.position - start) + " but voice " + firstVoice +
                         " lasts " + describeTicks(*end - start));
            }
        }
        return end.value_or(start);
    }

    std::string describeTicks(std::int64_t ticks) const {
        std::ostringstream out;
        out << ticks << " ticks (" << double(ticks) / score_.ppq << " quarter notes)";
        return out.str();
    }

    // Handles one token of a voice. Bar signs, tempo and velocity tokens take no time; notes,
    // chords and rests move the position on by the current duration.
    void compileToken(VoiceState& v, const Token& t) {
        const std::string& s = t.text;
        if (s == "|") {
            // Ticks in a full measure: 3/4 gives 480 * 4 * 3 / 4 = 1440, and so does 6/8.
            // Multiplying before dividing keeps it exact for each denominator allowed.
            const std::int64_t measure =
                std::int64_t(score_.ppq) * 4 * score_.numerator / score_.denominator;
            const std::int64_t length = v.position - v.lastBar;
            // The first bar of a voice may be short, as a pickup, but not empty; each later one
            // must fill the measure exactly.
            const bool ok = v.firstBar ? (length > 0 && length <= measure) : length == measure;
            if (!ok)
                fail(t.line, t.column,
                     "bar check: this bar holds " + describeTicks(length) + ", a measure is " +
                         describeTicks(measure));
            v.firstBar = false;
            v.lastBar = v.position;
            return;
        }
        if (s.rfind("!tempo=", 0) == 0) {
            const int us = tempoFromText(s.substr(7), t.line, t.column);
            // Set at this voice's position but valid for all voices, since the score has one list
            // of tempos.
            addTempo(v.position, us);
            return;
        }
        if (s.rfind("!vel=", 0) == 0) {
            char* endp = nullptr;
            const long vel = std::strtol(s.c_str() + 5, &endp, 10);
            // "!vel=" with nothing after it reads as 0 and fails the lower bound.
            if (*endp != '\0' || vel < 1 || vel > 127)
                fail(t.line, t.column, "velocity must be 1..127");
            v.velocity = int(vel);
            return;
        }

        // A note, a chord or a rest, then an optional ":duration" and an optional '~'.
        std::string body = s;
        bool tie = false;
        if (!body.empty() && body.back() == '~') {
            tie = true;
            body.pop_back();
        }
        std::string pitchesText = body;
        // For a chord the search begins at the bracket, so a colon inside it is not taken for the
        // duration; parsePitch() then refuses that note.
        std::size_t colon = body.find(':', body[0] == '[' ? body.find(']') : 0);
        if (colon != std::string::npos) {
            // Stored in the voice state, which is how later tokens inherit it. A rest's duration
            // is inherited too.
            v.duration = parseDuration(body.substr(colon + 1), t);
            pitchesText = body.substr(0, colon);
        }
        std::vector<int> pitches;
        // A rest leaves the list of pitches empty, so the steps below add no note and only move
        // the position.
        if (pitchesText == "r") {
            if (tie)
                fail(t.line, t.column, "a rest cannot be tied");
        } else if (!pitchesText.empty() && pitchesText.front() == '[') {
            if (pitchesText.back() != ']')
                fail(t.line, t.column, "chord must end with ']'");
            std::istringstream in(pitchesText.substr(1, pitchesText.size() - 2));
            for (std::string p; in >> p;)
                pitches.push_back(parsePitch(p, t));
            if (pitches.empty())
                fail(t.line, t.column, "empty chord");
            // Compares note numbers, not spellings: c#4 and db4 are both 61. A copy is sorted, so
            // the chord's written order stays.
            std::vector<int> sorted = pitches;
            std::sort(sorted.begin(), sorted.end());
            if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
                fail(t.line, t.column, "a chord holds the same note twice");
        } else {
            pitches.push_back(parsePitch(pitchesText, t));
        }

        // Ties of this token are collected apart from those of the token before, so that what is
        // left in v.tied afterwards is exactly the notes that went without continuation.
        std::map<int, std::size_t> nextTied;
        for (int pitch : pitches) {
            std::size_t index;
            auto held = v.tied.find(pitch);
            if (held != v.tied.end()) {
                index = held->second;
                // A tie lengthens the first note instead of adding another: "c4:4~ c4:8" becomes
                // one note of 480 + 240 = 720 ticks, with the velocity of its start.
                score_.notes[index].length += v.duration;
                v.tied.erase(held);
            } else {
                index = score_.notes.size();
                score_.notes.push_back({v.position, v.duration, pitch, v.channel, v.velocity});
            }
            // Keeps the same index through a chain, so "c4~ c4~ c4" remains one note.
            if (tie)
                nextTied[pitch] = index;
        }
        // Each tied pitch must be in the very next note, chord or rest token. "[c4 e4]~ c4" fails
        // on 64, the e4, and a rest after a tie fails as well.
        if (!v.tied.empty()) {
            fail(v.tieToken.line, v.tieToken.column,
                 "tied note " + std::to_string(v.tied.begin()->first) +
                     " is not continued by the next note");
        }
        v.tied = std::move(nextTied);
        if (tie)
            v.tieToken = t;
        v.position += v.duration;
    }

    // Turns "4", "8." or "16t" into ticks. A dot gives three halves and 't' two thirds: 480
    // becomes 720 or 320. Each base value divides evenly by 2 and by 3, so nothing is rounded.
    std::int64_t parseDuration(const std::string& text, const Token& t) const {
        std::size_t i = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        const std::string digits = text.substr(0, i);
        static const std::map<std::string, std::int64_t> base = {
            {"1", 1920}, {"2", 960}, {"4", 480}, {"8", 240}, {"16", 120}, {"32", 60}};
        auto it = base.find(digits);
        if (it == base.end())
            fail(t.line, t.column, "unknown duration '" + text + "'");
        std::int64_t ticks = it->second;
        const std::string suffix = text.substr(i);
        if (suffix == ".")
            ticks = ticks * 3 / 2;
        else if (suffix == "t")
            ticks = ticks * 2 / 3;
        else if (!suffix.empty())
            fail(t.line, t.column, "unknown duration '" + text + "'");
        return ticks;
    }

    // Counts 12 semitones per octave with c4 as 60, so a4 is 5 * 12 + 9 = 69.
    int parsePitch(const std::string& text, const Token& t) const {
        static const int LETTER[7] = {9, 11, 0, 2, 4, 5, 7}; // a b c d e f g
        if (text.empty())
            fail(t.line, t.column, "missing note");
        const char letter = char(std::tolower(static_cast<unsigned char>(text[0])));
        if (letter < 'a' || letter > 'g')
            fail(t.line, t.column, "'" + text + "' is not a note");
        int semitone = LETTER[letter - 'a'];
        std::size_t i = 1;
        // The first letter is already taken as the note, so each further 'b' is a flat: bb3 is 48
        // + 11 - 1 = 58. Signs may be repeated.
        for (; i < text.size() && (text[i] == '#' || text[i] == 'b'); ++i)
            semitone += text[i] == '#' ? 1 : -1;
        const std::string octaveText = text.substr(i);
        char* endp = nullptr;
        // The octave may be negative: c-1 is note 0.
        const long octave = std::strtol(octaveText.c_str(), &endp, 10);
        if (octaveText.empty() || *endp != '\0')
            fail(t.line, t.column, "'" + text + "' has no octave");
        const long pitch = (octave + 1) * 12 + semitone;
        if (pitch < 0 || pitch > 127)
            fail(t.line, t.column, "'" + text + "' is outside MIDI 0..127");
        return int(pitch);
    }

    // Keeps one tempo per tick, the one compiled last. A "!tempo=" at the very start thus
    // overrides the 'tempo' line, and the sort in finish() meets no equal ticks.
    void addTempo(std::int64_t tick, int micros) {
        auto it = std::find_if(score_.tempos.begin(), score_.tempos.end(),
                               [&](const ScoreTempo& x) { return x.tick == tick; });
        if (it != score_.tempos.end())
            it->microsPerQuarter = micros;
        else
            score_.tempos.push_back({tick, micros});
    }

    // ---- checks --------------------------------------------------------------------------

    void finish() {
        // Voices are compiled one after another from the same start, so the ticks were not added
        // in order.
        std::sort(score_.tempos.begin(), score_.tempos.end(),
                  [](const ScoreTempo& a, const ScoreTempo& b) { return a.tick < b.tick; });
        auto& notes = score_.notes;
        // Two sounding copies of one pitch on one channel would make note-offs ambiguous for
        // every reader, so they are refused.
        std::sort(notes.begin(), notes.end(), [](const ScoreNote& a, const ScoreNote& b) {
            return std::tie(a.channel, a.pitch, a.start) < std::tie(b.channel, b.pitch, b.start);
        });
        // After the sort, copies of a pitch on a channel stand together by start. Comparing
        // neighbours is enough: if a note reaches past some later start, it reaches past the next
        // one too.
        for (std::size_t i = 1; i < notes.size(); ++i) {
            const ScoreNote& a = notes[i - 1];
            const ScoreNote& b = notes[i];
            // Touching is allowed: a note of 480 ticks from 0 and another from 480 pass. Two
            // voices of one hand that strike the same pitch together do not.
            if (a.channel == b.channel && a.pitch == b.pitch && b.start < a.start + a.length)
                throw SongError(file_ + ": note " + std::to_string(b.pitch) + " on channel " +
                                std::to_string(b.channel) + " at tick " + std::to_string(b.start) +
                                " overlaps the same note from tick " + std::to_string(a.start));
        }
        // Brings the notes into the order Score.h promises, which the sort for the check had
        // broken.
        std::sort(notes.begin(), notes.end(), [](const ScoreNote& a, const ScoreNote& b) {
            return std::tie(a.start, a.channel, a.pitch) < std::tie(b.start, b.channel, b.pitch);
        });
    }

    [[noreturn]] void fail(int line, int column, const std::string& message) const {
        throw SongError(file_ + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
                        message);
    }

    std::string file_;
    Score score_;
    bool sawTempo_ = false;
    // Separates a song with named parts, which needs a 'play' line, from one with the implicit
    // part, which may not have it.
    bool explicitParts_ = false;
    std::vector<Part> parts_;
    // Part name to index in parts_; an index stays valid when the vector grows.
    std::map<std::string, std::size_t> partIndex_;
    // Also serves as the mark that 'play' was seen, after which further parts and notes are
    // refused.
    std::vector<Token> playOrder_;
};

} // namespace

// Uses a new Compiler for each song, so nothing carries over between calls.
Score compileSong(const std::string& source, const std::string& fileName) {
    return Compiler(source, fileName).run();
}

} // namespace songc
