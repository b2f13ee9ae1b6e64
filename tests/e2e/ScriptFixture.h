#pragma once
// A test that writes a script into its own temporary folder and runs tonvale --script on it,
// with a private data folder there and the leak checker's suppressions for sanitizer builds.

#include "RunTonvale.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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

// The same in a real 1280x720 window under X (Xvfb in CI), skipped without a display, with the
// files a run left in a folder of its private data.
class WindowScriptFixture : public ScriptFixture {
  protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "no display (run under Xvfb)";
    }
    RunResult runWindow(const std::string& script) {
        return run(script, {"--size", "1280x720"},
                   {{"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}});
    }
    std::vector<std::filesystem::path> dataFiles(const std::filesystem::path& folder) const {
        std::vector<std::filesystem::path> out;
        const std::filesystem::path where = std::filesystem::path(dir / "data") / folder;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(where, ec))
            out.push_back(e.path());
        return out;
    }
};
