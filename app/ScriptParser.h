#pragma once
// ScriptParser: turns an automation script into commands before anything runs, so a typo on
// line 40 is reported before lines 1..39 have changed anything.
//
// One command per line; blank lines and lines starting with '#' are skipped. An argument that
// holds spaces may be written in double quotes ("Main Camera/#0", "hello world"), with \" and
// \\ inside. tap, dump, key, type, screenshot, capture-save and drop take the rest of the line. A key
// must be one a window knows by that name, and a screenshot's name must end in .png, .jpg or
// .jpeg; either is refused here, with the line, before anything runs.

#include "ScriptCommand.h"

#include <string>
#include <string_view>
#include <vector>

namespace tonvale::app {

class ScriptParser {
  public:
    // `source` names the script in messages ("demo.txt:3: ..."). Throws ScriptError.
    static std::vector<ScriptCommand> parse(std::string_view text, const std::string& source);
    // Reads and parses the file; a missing or unreadable file is a ScriptError naming it.
    static std::vector<ScriptCommand> parseFile(const std::string& path);
    // One line (no newline); throws ScriptError naming `source` and `line`.
    static ScriptCommand parseLine(std::string_view line, int lineNumber,
                                   const std::string& source);
};

} // namespace tonvale::app
