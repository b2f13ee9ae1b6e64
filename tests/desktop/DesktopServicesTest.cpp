// The desktop's data folder, link opening and share sheet.
#include "platform/desktop/DataFolder.h"
#include "platform/desktop/DesktopShareSheet.h"
#include "platform/desktop/SdlBrowser.h"

#include "platform/Clipboard.h"
#include "platform/Files.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace tonvale::desktop;

namespace {

// Sets one environment variable for as long as the object lives. The destructor puts back the old
// value, or removes the variable if it was not set before; the optional keeps "was empty" apart
// from "was not set".
class EnvVar {
  public:
    EnvVar(const char* name, const std::string& value) : name_(name) {
        // The old value is copied into a string before setenv, because the pointer from getenv may
        // no longer be valid once the variable changes.
        if (const char* old = std::getenv(name))
            old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvVar() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    // Only the pointer is kept, so the name must outlive this object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

struct RecordingClipboard : tonvale::Clipboard {
    std::string text;
    bool setText(const std::string& t) override {
        text = t;
        return true;
    }
};

} // namespace

TEST(DataFolder, ComesFromTheEnvironmentAndIsCreated) {
    TempFolder dir;
    {
        // Neither "private" nor "data" exists yet, so resolve() has to create the parents too. The
        // two trailing slashes must be gone from the resulting path.
        EnvVar env("TONVALE_DATA_DIR", dir / "private/data//");
        const DataFolder folder = DataFolder::resolve();
        EXPECT_EQ(folder.path(), dir / "private/data");
        EXPECT_TRUE(folder.writable());
        EXPECT_EQ(folder.problem(), "");
        EXPECT_TRUE(std::filesystem::is_directory(dir / "private/data"));
    }
    {
        // A relative folder is made absolute, so paths built from it stay valid after a chdir.
        auto cwd = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        EnvVar env("TONVALE_DATA_DIR", "rel");
        const DataFolder folder = DataFolder::resolve();
        // The old working directory is back before the comparison, so the path passes only if it
        // was made absolute inside resolve().
        std::filesystem::current_path(cwd);
        EXPECT_EQ(folder.path(), dir / "rel");
    }
}

TEST(DataFolder, AFileInTheWayIsAProblemToShowNotAFailure) {
    TempFolder dir;
    std::ofstream(dir / "file") << "x";
    // Two ways to be blocked: the asked path is itself a file, or one of its parents is, so no
    // folder can be created there.
    for (const std::string& asked : {dir / "file", dir / "file/below"}) {
        EnvVar env("TONVALE_DATA_DIR", asked);
        const DataFolder folder = DataFolder::resolve();
        EXPECT_EQ(folder.path(), asked);
        EXPECT_FALSE(folder.exists());
        EXPECT_FALSE(folder.writable());
        // The message has to name the folder that was asked for, while path() still reports it
        // unchanged.
        EXPECT_NE(folder.problem().find(asked), std::string::npos) << folder.problem();
        EXPECT_NE(folder.problem().find("not saved"), std::string::npos) << folder.problem();
    }
}

TEST(DataFolder, FallsBackToThePreferencePath) {
    TempFolder dir;
    EnvVar data("TONVALE_DATA_DIR", "");
    // XDG_DATA_HOME is the base for per-user data on Linux. Pointing it into the temporary folder
    // keeps the test away from the real user's data.
    EnvVar home("XDG_DATA_HOME", dir.path());
    EXPECT_EQ(DataFolder::resolve().path(), dir / "Tonvale");
}

TEST(SdlBrowser, OnlyWebAndMailLinksAreOpened) {
    struct Case {
        const char* url;
        bool openable;
    };
    // The scheme is matched in any letter case, a web link needs both slashes and something after
    // them, and a line break spoils an otherwise good link.
    const Case cases[] = {
        {"https://example.org/app", true},
        {"HTTP://example.org", true},
        {"mailto:someone@example.org", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},
        {"https://", false},
        {"http:/x", false},
        {"", false},
        {"https://a.org/\nrm", false},
        {"market://details?id=x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SdlBrowser::isOpenableUrl(c.url), c.openable) << c.url;
    EXPECT_FALSE(SdlBrowser().openUrl("file:///etc/passwd"));
}

TEST(DesktopShareSheet, OpensTheFolderWithoutAShellAndCopiesThePath) {
    TempFolder dir;
    // A folder name full of shell syntax must reach the opener as one plain argument.
    const std::string folder = dir / "Music/my song; touch PWNED $(touch PWNED2) `x`";
    ASSERT_TRUE(tonvale::files::createFolders(folder));
    const std::string file = folder + "/240315-142501-093.wav";
    std::ofstream(file) << "RIFF";

    const std::string opener = dir / "opener.sh";
    const std::string argsFile = dir / "args.txt";
    // The script writes its argument count and first argument, as in "1|/some/folder", to a .part
    // file and then renames it. The wait below therefore never finds a half-written args.txt.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << argsFile
                          << ".part'\nmv '" << argsFile << ".part' '" << argsFile << "'\n";
    // A file made by ofstream is not executable, so the script could not be started without this.
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);

    RecordingClipboard clipboard;
    DesktopShareSheet share(&clipboard, opener);
    ASSERT_TRUE(share.shareFile(file));
    EXPECT_EQ(clipboard.text, file);

    // The opener runs on its own and may finish after shareFile() returns. 500 polls of 10 ms give
    // it about five seconds.
    for (int i = 0; i < 500 && !std::filesystem::exists(argsFile); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto args = tonvale::files::readWholeFile(argsFile);
    ASSERT_TRUE(args) << "the opener never ran";
    // Had the name been split at its spaces, the count before the bar would be above 1.
    EXPECT_EQ(std::string(args->begin(), args->end()), "1|" + folder);
    EXPECT_FALSE(std::filesystem::exists(dir / "Music/PWNED"));
    EXPECT_FALSE(std::filesystem::exists("PWNED2"));
}

TEST(DesktopShareSheet, RefusesWhatIsNotAnExistingFile) {
    TempFolder dir;
    RecordingClipboard clipboard;
    // This opener cannot start, so a success further down can come only from the clipboard.
    DesktopShareSheet share(&clipboard, "/nonexistent/opener");
    EXPECT_FALSE(share.shareFile(dir / "missing.wav"));
    EXPECT_FALSE(share.shareFile(dir.path())) << "a folder is not a file";
    EXPECT_FALSE(share.shareFile("relative.wav"));
    EXPECT_EQ(clipboard.text, "");

    // An opener that cannot start still leaves the path on the clipboard.
    std::ofstream(dir / "a.wav") << "x";
    EXPECT_TRUE(share.shareFile(dir / "a.wav"));
    EXPECT_EQ(clipboard.text, dir / "a.wav");
    // With no clipboard and no working opener nothing has been done for the user, so the result is
    // false.
    EXPECT_FALSE(DesktopShareSheet(nullptr, "/nonexistent/opener").shareFile(dir / "a.wav"));
}
