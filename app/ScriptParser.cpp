/*
 * Turns script text into a list of commands, checking the whole script before returning any of
 * them. parseFile() loads the text, parse() cuts it into lines, and parseLine() looks up the first
 * word in a table whose entry says which arguments to read through a Cursor. Cursor reports
 * trouble by throwing a plain std::string with the reason; parseLine() catches it and throws a
 * ScriptError that adds the source, line number and line text. The first bad line ends the parse,
 * so a caller gets either the full list or an exception.
 */
#include "ScriptParser.h"

#include "ScriptError.h"

#include "platform/Files.h"
#include "platform/desktop/KeyNames.h"
#include "platform/desktop/Screenshot.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>

namespace tonvale::app {

namespace {

using Kind = ScriptCommand::Kind;

// How a command takes its arguments.
enum class Args { None, Point, Count, Seconds, Rest, Expect };

// args picks the switch branch in parseLine(), and usage is quoted in the message when the
// arguments don't fit it. A Rest value lands in the command's text unless parseLine() names its
// kind as one that takes a path.
struct CommandInfo {
    Kind kind;
    Args args;
    int finger;
    const char* usage;
};

// Built on the first call and shared afterwards. The string_view keys point at string literals,
// which live as long as the program. press and press2 share a Kind and differ only in finger.
// Lookup is exact, so "Tap" is an unknown command.
const std::map<std::string_view, CommandInfo>& commands() {
    static const std::map<std::string_view, CommandInfo> table{
        {"tap", {Kind::Tap, Args::Rest, 0, "tap PATH"}},
        {"press", {Kind::Press, Args::Point, 0, "press X Y"}},
        {"move", {Kind::Move, Args::Point, 0, "move X Y"}},
        {"release", {Kind::Release, Args::None, 0, "release"}},
        {"press2", {Kind::Press, Args::Point, 1, "press2 X Y"}},
        {"move2", {Kind::Move, Args::Point, 1, "move2 X Y"}},
        {"release2", {Kind::Release, Args::None, 1, "release2"}},
        {"frames", {Kind::Frames, Args::Count, 0, "frames N"}},
        {"wait", {Kind::Wait, Args::Seconds, 0, "wait SECONDS"}},
        {"wait-network", {Kind::WaitNetwork, Args::None, 0, "wait-network"}},
        {"key", {Kind::Key, Args::Rest, 0, "key NAME"}},
        {"key-down", {Kind::KeyDown, Args::Rest, 0, "key-down NAME"}},
        {"key-repeat", {Kind::KeyRepeat, Args::Rest, 0, "key-repeat NAME"}},
        {"key-up", {Kind::KeyUp, Args::Rest, 0, "key-up NAME"}},
        {"type", {Kind::Type, Args::Rest, 0, "type TEXT"}},
        {"screenshot", {Kind::Screenshot, Args::Rest, 0, "screenshot FILE.png|FILE.jpg"}},
        {"capture-start", {Kind::CaptureStart, Args::None, 0, "capture-start"}},
        {"capture-save", {Kind::CaptureSave, Args::Rest, 0, "capture-save FILE.wav"}},
        {"dump", {Kind::Dump, Args::Rest, 0, "dump PATH"}},
        {"dump-tree", {Kind::DumpTree, Args::None, 0, "dump-tree"}},
        {"expect", {Kind::Expect, Args::Expect, 0, "expect PATH PROPERTY VALUE"}},
        {"drop", {Kind::Drop, Args::Rest, 0, "drop FILE"}},
        {"quit", {Kind::Quit, Args::None, 0, "quit"}},
    };
    return table;
}

// Reads words and quoted strings off the front of a line.
class Cursor {
  public:
    // Keeps a view, not a copy, so the characters passed in must outlive the cursor.
    explicit Cursor(std::string_view s) : s_(s) {}

    void skipSpace() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t'))
            ++pos_;
    }
    // Moves past blanks before testing, so trailing blanks count as the end.
    bool atEnd() {
        skipSpace();
        return pos_ >= s_.size();
    }
    // A bare word up to the next blank, or a quoted string. Throws std::string on a bad quote.
    std::string word() {
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == '"')
            return quoted();
        std::size_t start = pos_;
        while (pos_ < s_.size() && s_[pos_] != ' ' && s_[pos_] != '\t')
            ++pos_;
        // At the end of the line this is an empty string, not an error; parseLine() treats it as a
        // missing argument.
        return std::string(s_.substr(start, pos_ - start));
    }
    // The rest of the line without surrounding blanks, or one quoted string and nothing after.
    std::string rest() {
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == '"') {
            std::string value = quoted();
            if (!atEnd())
                throw std::string("unexpected text after the closing quote");
            return value;
        }
        // Blanks and quotes inside a bare value stay as they are: a "b" c is returned unchanged.
        // Blanks at either end survive only in a quoted value.
        std::size_t end = s_.size();
        while (end > pos_ && (s_[end - 1] == ' ' || s_[end - 1] == '\t'))
            --end;
        std::string value(s_.substr(pos_, end - pos_));
        // Marks the value as consumed; otherwise the leftover check at the end of parseLine()
        // would reject it.
        pos_ = s_.size();
        return value;
    }

  private:
    // Expects pos_ on the opening quote and leaves it just after the closing one. For "a\"b" 3 it
    // returns a"b, with the 3 still unread.
    std::string quoted() {
        ++pos_; // opening quote
        std::string value;
        while (pos_ < s_.size()) {
            char c = s_[pos_++];
            if (c == '"')
                return value;
            if (c == '\\') {
                // A backslash as the last character has nothing to escape, so it ends in the
                // missing quote error below.
                if (pos_ >= s_.size())
                    break;
                char e = s_[pos_++];
                // Inside quotes a Windows path needs its backslashes doubled, while an unquoted
                // one is taken as written.
                if (e != '"' && e != '\\')
                    throw std::string("unknown escape \\") + e + " (only \\\" and \\\\)";
                value += e;
            } else {
                value += c;
            }
        }
        throw std::string("missing closing quote");
    }

    std::string_view s_;
    std::size_t pos_ = 0;
};

// The whole word must be a number: "12px" and "1,5" stop early and are refused, as are "+5" and an
// empty word. from_chars does accept "inf" and "nan", which is why isfinite is tested as well.
// "1e3" is fine and gives 1000.
std::optional<double> toNumber(const std::string& word) {
    double value = 0.0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

ScriptCommand ScriptParser::parseLine(std::string_view line, int lineNumber,
                                      const std::string& source) {
    // Builds the error without throwing it, so that each call site shows its own throw. A message
    // reads like "demo.txt:7: unknown command 'tapp': tapp Menu".
    auto fail = [&](const std::string& why) -> ScriptError {
        return ScriptError(source + ":" + std::to_string(lineNumber) + ": " + why + ": " +
                           std::string(line));
    };
    Cursor cursor(line);
    std::string name;
    try {
        name = cursor.word();
    } catch (const std::string& why) {
        throw fail(why);
    }
    auto found = commands().find(name);
    if (found == commands().end())
        throw fail("unknown command '" + name + "'");
    const CommandInfo& info = found->second;
    auto usage = [&] { return fail(std::string("expected '") + info.usage + "'"); };

    ScriptCommand command;
    command.kind = info.kind;
    command.line = lineNumber;
    command.finger = info.finger;
    // Only the std::string reasons from Cursor are caught below. A ScriptError thrown inside
    // passes through untouched, so its message doesn't get the source and line twice.
    try {
        switch (info.args) {
        case Args::None:
            break;
        case Args::Point: {
            // Two statements fix the order in which the words are read. A missing Y arrives as an
            // empty word and fails in toNumber().
            auto x = toNumber(cursor.word());
            auto y = toNumber(cursor.word());
            if (!x || !y)
                throw usage();
            command.x = float(*x);
            command.y = float(*y);
            break;
        }
        case Args::Count: {
            std::string word = cursor.word();
            int n = 0;
            // Parsed as an int rather than through toNumber(), so "2.5" is refused at the point
            // and a value too large for int sets ec. Zero is accepted.
            auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), n);
            if (word.empty() || ec != std::errc() || end != word.data() + word.size() || n < 0)
                throw usage();
            command.count = n;
            break;
        }
        case Args::Seconds: {
            auto s = toNumber(cursor.word());
            // toNumber() has already refused infinity and NaN, so only the sign is left to check.
            if (!s || *s < 0.0)
                throw usage();
            command.seconds = *s;
            break;
        }
        case Args::Rest: {
            std::string value = cursor.rest();
            // "type" may type nothing but spaces; everything else needs an argument.
            if (value.empty() && command.kind != Kind::Type)
                throw usage();
            if (command.kind == Kind::Tap || command.kind == Kind::Dump ||
                command.kind == Kind::CaptureSave || command.kind == Kind::Drop) {
                command.path = value;
            } else if (command.kind == Kind::Screenshot) {
                // Checked while parsing, so a wrong extension stops the script before its first
                // command instead of midway.
                if (!desktop::Screenshot::formatFor(value))
                    throw fail(desktop::Screenshot::unsupportedFormat(value));
                command.path = value;
            } else if (command.kind == Kind::Key || command.kind == Kind::KeyDown ||
                       command.kind == Kind::KeyRepeat || command.kind == Kind::KeyUp) {
                // Refused here, before any line runs, like every other bad line.
                auto key = desktop::KeyNames::canonical(value);
                if (!key)
                    throw fail("unknown key '" + value +
                               "' (keys go by a window's names: Return, Escape, Backspace, "
                               "Left, F11, A, ...)");
                // Stores the name that canonical() returned, not the spelling in the script.
                command.text = *key;
            } else {
                command.text = value;
            }
            break;
        }
        case Args::Expect: {
            // Path and property are single words, so a path with blanks must be quoted. The value
            // is the rest of the line: expect Bar color 1 0 0 1 compares with "1 0 0 1".
            command.path = cursor.word();
            command.property = cursor.word();
            // atEnd() has to be asked before rest() is read, because it tells a missing value from
            // a quoted empty one: expect Name text "" is valid, expect Name text is not.
            if (command.path.empty() || command.property.empty() || cursor.atEnd())
                throw usage();
            command.text = cursor.rest();
            break;
        }
        }
        // Catches extras after fixed arguments, such as "quit now" or "frames 3 4".
        if (!cursor.atEnd())
            throw fail("unexpected text after the arguments");
    } catch (const std::string& why) {
        throw fail(why);
    }
    return command;
}

std::vector<ScriptCommand> ScriptParser::parse(std::string_view text, const std::string& source) {
    std::vector<ScriptCommand> result;
    int lineNumber = 0;
    std::size_t start = 0;
    // With <=, an empty text or one ending in a newline still gets a last pass over an empty line,
    // which adds no command. The break at the end of the text is what stops the loop.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Accepts files with CRLF line ends; the carriage return would otherwise become part of
        // the last argument.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ++lineNumber;
        // Blank and comment lines are skipped only after being counted, so reported numbers fit
        // the file. A # starts a comment only as the first non-blank character; later in a line it
        // belongs to the arguments, as in the path Panel/#2.
        std::size_t first = line.find_first_not_of(" \t");
        if (first != std::string_view::npos && line[first] != '#')
            result.push_back(parseLine(line.substr(first), lineNumber, source));
        if (end == text.size())
            break;
        start = end + 1;
    }
    return result;
}

std::vector<ScriptCommand> ScriptParser::parseFile(const std::string& path) {
    // With an error_code, is_directory() returns false for a missing path instead of throwing, and
    // the failed read below then reports it.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        throw ScriptError("cannot read script file '" + path + "': it is a folder");
    auto bytes = files::readWholeFile(path);
    if (!bytes)
        throw ScriptError("cannot read script file '" + path + "'");
    std::string text(bytes->begin(), bytes->end());
    // The string is built from the full byte range, so embedded zero bytes are kept and found
    // here. This also turns away UTF-16 files, where plain ASCII characters carry a zero byte.
    if (text.find('\0') != std::string::npos)
        throw ScriptError(path + ": not a text file");
    return parse(text, path);
}

} // namespace tonvale::app
