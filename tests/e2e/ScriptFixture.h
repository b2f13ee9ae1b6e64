#pragma once
// A test that writes a script into its own temporary folder and runs tonvale --script on it,
// with a private data folder there and the leak checker's suppressions for sanitizer builds.

#include "RunTonvale.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

class ScriptFixture : public ::testing::Test {
  protected:
    RunResult run(const std::string& script, std::vector<std::string> args,
                  std::map<std::string, std::string> env = {}) {
        const std::string path = dir / "script.txt";
        std::ofstream(path) << script;
        args.push_back("--script");
        args.push_back(path);
        env.emplace("TONVALE_DATA_DIR", dir / "data");
        env.emplace("LSAN_OPTIONS", "suppressions=" TONVALE_LSAN_SUPPRESSIONS);
        return runTonvale(args, env, dir.path());
    }
    std::string file(const std::string& name) const { return dir / name; }

    TempFolder dir;
};
