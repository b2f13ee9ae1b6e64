/*
 * Feeds script text to the parser and checks the commands or the error that come back. Whole
 * scripts go through parse, single lines through parseLine with a line number and file name given
 * by the caller, and files through parseFile. Each route yields ScriptCommand values whose kind
 * tells which of the other fields (path, finger, x, y, count, seconds, text, property) carries the
 * arguments. Input that cannot be accepted ends in a ScriptError, and its message is compared by
 * fragments, so the wording around them may change freely.
 */
#include "ScriptParser.h"
#include "ScriptError.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace tonvale::app;
using Kind = ScriptCommand::Kind;

TEST(ScriptParser, ParsesEveryCommand) {
    // The sample mixes layouts on purpose: a line ending in \r\n, an indented line, paths with
    // spaces both bare and quoted, and a last line without a newline. None of these may leak into
    // the parsed values.
    const char* script = "# a comment\n"
                         "\n"
                         "tap Main Camera/#0/Play Button\n"
                         "press 10 -20.5\r\n"
                         "  move2 1e2 3\n"
                         "release2\n"
                         "frames 12\n"
                         "wait 0.25\n"
                         "key F11\n"
                         "type \"  two  spaces \\\"quoted\\\" \"\n"
                         "screenshot out dir/shot.png\n"
                         "capture-start\n"
                         "capture-save take.wav\n"
                         "dump \"Demo/#1\"\n"
                         "dump-tree\n"
                         "expect \"Main Camera/Label\" text Hello, world  \n"
                         "quit";
    auto commands = ScriptParser::parse(script, "s.txt");
    // 17 lines less the comment and the blank one leave 15 commands. This is an ASSERT because the
    // checks below index up to 14.
    ASSERT_EQ(commands.size(), 15u);

    EXPECT_EQ(commands[0].kind, Kind::Tap);
    EXPECT_EQ(commands[0].path, "Main Camera/#0/Play Button");
    EXPECT_EQ(commands[0].line, 3);

    EXPECT_EQ(commands[1].kind, Kind::Press);
    // Without a digit the command means finger 0; the suffix 2 in move2 and release2 gives finger
    // 1, so the number in a script is one more than the stored index.
    EXPECT_EQ(commands[1].finger, 0);
    EXPECT_FLOAT_EQ(commands[1].x, 10.0f);
    EXPECT_FLOAT_EQ(commands[1].y, -20.5f);

    EXPECT_EQ(commands[2].kind, Kind::Move);
    EXPECT_EQ(commands[2].finger, 1);
    EXPECT_FLOAT_EQ(commands[2].x, 100.0f);
    EXPECT_EQ(commands[3].kind, Kind::Release);
    EXPECT_EQ(commands[3].finger, 1);

    EXPECT_EQ(commands[4].count, 12);
    EXPECT_DOUBLE_EQ(commands[5].seconds, 0.25);
    EXPECT_EQ(commands[6].text, "F11");
    EXPECT_EQ(commands[8].kind, Kind::Screenshot);
    // Inside quotes the leading, doubled and trailing spaces survive, and \" becomes a plain
    // quote.
    EXPECT_EQ(commands[7].text, "  two  spaces \"quoted\" ");
    EXPECT_EQ(commands[8].path, "out dir/shot.png");
    EXPECT_EQ(commands[9].kind, Kind::CaptureStart);
    EXPECT_EQ(commands[10].path, "take.wav");
    EXPECT_EQ(commands[11].path, "Demo/#1");
    EXPECT_EQ(commands[12].kind, Kind::DumpTree);

    EXPECT_EQ(commands[13].path, "Main Camera/Label");
    EXPECT_EQ(commands[13].property, "text");
    // An unquoted value runs to the end of the line: the space after the comma stays, the two
    // trailing ones go.
    EXPECT_EQ(commands[13].text, "Hello, world");
    EXPECT_EQ(commands[14].kind, Kind::Quit);
    EXPECT_EQ(commands[14].line, 17);
}

TEST(ScriptParser, BadLinesNameTheFileLineAndProblem) {
    struct Case {
        const char* line;
        const char* expected; // a part of the message
    };
    // Numbers must be finite and fit their type: nan, inf, a fraction for a count and 99999999999
    // all get the usage message instead of a rounded or clipped value.
    const Case cases[] = {
        {"tapp Demo", "unknown command 'tapp'"},
        {"tap", "expected 'tap PATH'"},
        {"press 1", "expected 'press X Y'"},
        {"press x 2", "expected 'press X Y'"},
        {"move2 1 2 3", "unexpected text after the arguments"},
        {"press nan 2", "expected 'press X Y'"},
        {"frames -1", "expected 'frames N'"},
        {"frames 1.5", "expected 'frames N'"},
        {"frames 99999999999", "expected 'frames N'"},
        {"wait -0.5", "expected 'wait SECONDS'"},
        {"wait inf", "expected 'wait SECONDS'"},
        {"release now", "unexpected text after the arguments"},
        {"dump-tree all", "unexpected text after the arguments"},
        {"expect Demo/Label text", "expected 'expect PATH PROPERTY VALUE'"},
        {"expect \"Demo/Label text x", "missing closing quote"},
        {"type \"abc\" def", "unexpected text after the closing quote"},
        {"type \"a\\nb\"", "unknown escape \\n"},
        {"screenshot", "expected 'screenshot FILE.png|FILE.jpg'"},
        {"screenshot shot.bmp", "must end in .png, .jpg or .jpeg"},
        {"screenshot shot", "must end in .png, .jpg or .jpeg"},
        {"screenshot png", "must end in .png, .jpg or .jpeg"},
        {"key Hyperdrive", "unknown key 'Hyperdrive'"},
        {"key-up Hyperdrive", "unknown key 'Hyperdrive'"},
        {"key-down", "expected 'key-down NAME'"},
    };
    for (const auto& c : cases) {
        // The bad line is always the third, after a good command and a comment, so a parser that
        // counted commands instead of lines would report 2 and fail.
        std::string script = "frames 1\n# fine so far\n" + std::string(c.line) + "\nquit\n";
        try {
            ScriptParser::parse(script, "bad.txt");
            // Reached only when parse did not throw. ADD_FAILURE does not leave the test, so the
            // remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.line;
        } catch (const ScriptError& e) {
            std::string message = e.what();
            EXPECT_NE(message.find("bad.txt:3: "), std::string::npos) << message;
            EXPECT_NE(message.find(c.expected), std::string::npos) << message;
            EXPECT_NE(message.find(c.line), std::string::npos)
                << "the message shows the line: " << message;
        }
    }
}

TEST(ScriptParser, KeysAreSentAsAWindowNamesThem) {
    // Letter case in the script does not matter; the text stored is the one fixed spelling, so
    // code comparing key names needs no case handling.
    const std::pair<const char*, const char*> cases[] = {
        {"key return", "Return"}, {"key Escape", "Escape"}, {"key a", "A"},
        {"key F11", "F11"},       {"key left", "Left"},
    };
    for (const auto& [line, name] : cases)
        EXPECT_EQ(ScriptParser::parseLine(line, 1, "k.txt").text, name) << line;
    // A key held: down, its auto-repeats, up.
    const std::pair<const char*, Kind> held[] = {
        {"key-down pageup", Kind::KeyDown}, {"key-repeat PageUp", Kind::KeyRepeat},
        {"key-up PAGEUP", Kind::KeyUp}};
    for (const auto& [line, kind] : held) {
        const ScriptCommand c = ScriptParser::parseLine(line, 1, "k.txt");
        EXPECT_EQ(c.kind, kind) << line;
        EXPECT_EQ(c.text, "PageUp") << line;
    }
}

TEST(ScriptParser, ScreenshotsArePngOrJpegByName) {
    // The ending is matched without regard to case, and the dot in the folder name dir.x must not
    // be taken for the start of the ending.
    for (const char* line : {"screenshot a.png", "screenshot b.JPG", "screenshot dir.x/c.jpeg"})
        EXPECT_EQ(ScriptParser::parseLine(line, 1, "s.txt").kind, Kind::Screenshot) << line;
}

TEST(ScriptParser, FilesThatCannotBeReadAreNamed) {
    TempFolder dir;
    try {
        ScriptParser::parseFile(dir / "missing.txt");
        ADD_FAILURE();
    } catch (const ScriptError& e) {
        EXPECT_NE(std::string(e.what()).find(dir / "missing.txt"), std::string::npos) << e.what();
    }
    // The length is given because the text holds a zero byte: t, a, p, zero, x make 5, while
    // streaming the literal would stop after 3. The temporary stream closes at the end of the
    // statement, so the bytes are on disk before parseFile opens the file.
    std::ofstream(dir / "binary.txt", std::ios::binary).write("tap\0x", 5);
    EXPECT_THROW(ScriptParser::parseFile(dir / "binary.txt"), ScriptError);
    try {
        ScriptParser::parseFile(dir.path());
        ADD_FAILURE() << "a folder was read as a script";
    } catch (const ScriptError& e) {
        EXPECT_NE(std::string(e.what()).find("it is a folder"), std::string::npos) << e.what();
    }
    std::ofstream(dir / "ok.txt") << "frames 2\nquit\n";
    // The newline after quit ends its line and adds no third command.
    EXPECT_EQ(ScriptParser::parseFile(dir / "ok.txt").size(), 2u);
}
