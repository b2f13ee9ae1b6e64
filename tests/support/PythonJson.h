#pragma once
// Runs one of the tests' Python scripts (an independent reference such as mido) and reads the
// JSON it prints. Throws std::runtime_error when the script cannot run or fails.

#include <nlohmann/json.hpp>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace tonvale::test {

// Single quotes keep the shell from reading anything in the argument.
inline std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// `python` runs `script` with `args` (already quoted where they need it).
inline nlohmann::json runPythonJson(const std::string& python, const std::string& script,
                                    const std::string& args) {
    const std::string command = python + " " + shellQuoted(script) + " " + args;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run " + command);
    std::string output;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    if (::pclose(pipe) != 0)
        throw std::runtime_error(command + " failed");
    return nlohmann::json::parse(output);
}

} // namespace tonvale::test
