#pragma once
// Runs the built tonvale executable with arguments and extra environment, capturing its exit
// code and output.

#include <map>
#include <string>
#include <vector>

struct RunResult {
    int exitCode = -1; // the exit status, or 128 + signal when it was killed
    std::string out;
    std::string err;
};

// `env` adds to (or, with an empty value, removes from) the test's own environment.
RunResult runProgram(const std::string& binary, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env, const std::string& workFolder);
// runProgram on the built tonvale.
RunResult runTonvale(const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env, const std::string& workFolder);
