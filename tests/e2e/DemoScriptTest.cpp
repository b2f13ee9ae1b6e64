// End-to-end runs of the tonvale executable: the command line, headless scripts on the
// demonstration scene, and the messages of bad input.

#include "DemoFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

// Exit code 2 means the command line itself was refused, and 1 means it was accepted but the work
// could not be done, as with no display or a missing file.
TEST(CommandLine, HelpVersionAndBadOptions) {
    TempFolder dir;
    RunResult help = runTonvale({"--help"}, {}, dir.path());
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--script FILE"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("expect PATH PROPERTY VALUE"), std::string::npos);
    // Every script command a script may use is named, the held keys too.
    for (const char* command : {"tap PATH", "press2 X Y", "wait-network", "key NAME",
                                "key-down NAME", "key-repeat NAME", "key-up NAME", "type TEXT",
                                "capture-save FILE.wav", "dump-tree", "drop FILE"})
        EXPECT_NE(help.out.find(command), std::string::npos) << command;

    RunResult version = runTonvale({"--version"}, {}, dir.path());
    EXPECT_EQ(version.exitCode, 0);
    // The whole of stdout is compared here, so an extra line or a lost newline fails the test.
    EXPECT_EQ(version.out, std::string("tonvale ") + TONVALE_VERSION + "\n");

    RunResult bad = runTonvale({"--fly"}, {}, dir.path());
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("unknown option '--fly'"), std::string::npos) << bad.err;

    // An empty value removes the variable from the child's environment, so the run finds no
    // display even when the test itself has one.
    RunResult noDisplay =
        runTonvale({"--demo"}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}},
                   dir.path());
    EXPECT_EQ(noDisplay.exitCode, 1);
    EXPECT_NE(noDisplay.err.find("no display"), std::string::npos) << noDisplay.err;

    RunResult noScript = runTonvale({"--headless"}, {}, dir.path());
    EXPECT_EQ(noScript.exitCode, 2);
    EXPECT_NE(noScript.err.find("--script"), std::string::npos) << noScript.err;

    // "inspect" hands the rest of the line to the MIDI inspector.
    RunResult inspect = runTonvale({"inspect", dir / "missing.mid"}, {}, dir.path());
    EXPECT_EQ(inspect.exitCode, 1);
    EXPECT_NE(inspect.err.find(dir / "missing.mid"), std::string::npos) << inspect.err;

    // The text has the same form as the 600x600 accepted elsewhere, so it is the numbers that are
    // refused, and the message must quote them as typed.
    RunResult size = runTonvale({"--size", "12x9000000"}, {}, dir.path());
    EXPECT_EQ(size.exitCode, 2);
    EXPECT_NE(size.err.find("12x9000000"), std::string::npos) << size.err;
}

TEST(CommandLine, ToolsRunWithoutTheAppWhichStartsBesideThem) {
    // tonvale alone in a folder: its tools work; the instrument is the app beside it, missing.
    TempFolder dir;
    const std::string alone = dir / "tonvale";
    // copy_file carries the permission bits over, so the copy can be executed.
    std::filesystem::copy_file(TONVALE_BINARY, alone);
    RunResult version = runProgram(alone, {"--version"}, {}, dir.path());
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_EQ(version.out, std::string("tonvale ") + TONVALE_VERSION + "\n");
    RunResult inspect = runProgram(alone, {"inspect", dir / "missing.mid"}, {}, dir.path());
    EXPECT_EQ(inspect.exitCode, 1);
    EXPECT_NE(inspect.err.find("tonvale inspect: cannot open " + dir / "missing.mid"),
              std::string::npos)
        << inspect.err;
    RunResult bad = runProgram(alone, {"--fly"}, {}, dir.path());
    EXPECT_EQ(bad.exitCode, 2);

    // No s.txt exists in the folder either, yet the message expected is about the app: starting it
    // comes before anything the script could report.
    RunResult app =
        runProgram(alone, {"--headless", "--demo", "--script", "s.txt"}, {}, dir.path());
    EXPECT_EQ(app.exitCode, 1);
    EXPECT_NE(app.err.find("cannot start " + dir / "tonvale-app"), std::string::npos) << app.err;
}

// The expect lines are checked inside the child process, where a failed one ends the run with code
// 1. The slider starts at 3 in a range of 0 to 10, so reading 10 after a drag beyond its right end
// shows that the value stops at the maximum.
TEST_F(DemoScript, TapsDragsAndExpectationsChangeTheScene) {
    RunResult r = run("expect Demo/Button/Label text Tap me\n"
                      "tap Demo/Button\n"
                      "expect Demo/Button/Label text Tapped 1\n"
                      "tap Demo/#5\n" // the button again, by index
                      "expect Demo/Button text Tapped 2\n"
                      "# drag the slider from its left end to beyond its right end\n"
                      "press -390 -220\n"
                      "frames 1\n"
                      "move 0 -220\n"
                      "move 400 -220\n"
                      "release\n"
                      "frames 1\n"
                      "expect Demo/Slider value 10\n"
                      "expect Demo/Value text Value 10\n"
                      "expect Demo/Star color 1 0.55 0.1 1\n"
                      "expect Demo/Rotated rotation 30\n"
                      "expect \"Demo Camera\" aspect 1.77778\n"
                      "quit\n"
                      "expect Demo/Button text never checked\n");
    // Code 0 also proves that quit ended the run: the line after it expects a text the button does
    // not have and would have given 1.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

// The aspect is width over height: 600 / 600 = 1 here, against 1280 / 720 = 1.77778 in the test
// above. orthographicSize is half the visible height, so 360 stands for the 720 units.
TEST_F(DemoScript, TheCameraTakesItsAspectFromTheScreen) {
    // The screen stays 720 units high; a square screen shows 720 units across.
    RunResult r = run("expect \"Demo Camera\" aspect 1\n"
                      "expect \"Demo Camera\" orthographicSize 360\n"
                      "screenshot " +
                          file("square.png") + "\n",
                      {"--headless", "--demo", "--size", "600x600"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // World (0, 0) is the middle of the picture, and world y grows upwards while pixel rows grow
    // downwards. 200 * 600 / 720 is 166.7, rounded to 167, so the pixel read below is (129, 250),
    // four to the left of the icon's point.
    PngPixels shot(file("square.png"));
    ASSERT_EQ(shot.width(), 600);
    ASSERT_EQ(shot.height(), 600);
    // Star centre at world (-440, 60) is off this narrower screen; the play icon at (-200, 60)
    // lands at pixel (300 - 200 * 600 / 720, 300 - 60 * 600 / 720).
    EXPECT_TRUE(near(shot.at(300 - 167 - 4, 300 - 50), PLAY, 6));
}

// Time follows the number of frames and not the real clock, so the texts are exact on a machine of
// any speed. 30 frames give 30 / 60 = 0.500, the wait adds another 30, and the tap's two add
// 0.033.
TEST_F(DemoScript, HeadlessTimeStepsBySixtiethsOfASecond) {
    RunResult r = run("frames 30\n"
                      "expect Demo/Time text 0.500\n"
                      "wait 0.5\n"
                      "expect Demo/Time text 1.000\n"
                      "tap Demo/Button\n" // a tap is two frames
                      "expect Demo/Time text 1.033\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_F(DemoScript, DumpAndDumpTreeDescribeTheObjects) {
    RunResult r = run("dump Demo/Star\n"
                      "dump Demo/Slider\n"
                      "dump-tree\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // x and y are the lower left corner: -540 + 200 / 2 = -440 and -40 + 200 / 2 = 60 give the
    // star's centre used by the picture tests.
    EXPECT_NE(r.out.find("Demo/Star name=\"Star\" active=true activeSelf=true x=-540 y=-40 "
                         "width=200 height=200"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("image=\"art/icon_star\" color=(1 0.55 0.1 1)"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Demo/Slider name=\"Slider\""), std::string::npos);
    EXPECT_NE(r.out.find("value=3 minValue=0 maxValue=10 interactable=true"), std::string::npos)
        << r.out;

    // A newline on both sides makes the search match a whole line, so an extra component would
    // fail it. The leading one also needs some output before the tree, which the two dumps supply.
    EXPECT_NE(r.out.find("\nDemo Camera active Camera\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nDemo active\n"), std::string::npos);
    EXPECT_NE(r.out.find("\nDemo/Button active Image,Button\n"), std::string::npos);
    EXPECT_NE(r.out.find("\nDemo/Button/Label active Text\n"), std::string::npos);
    EXPECT_NE(r.out.find("\nDemo/Time active Text,DemoTimeLabel\n"), std::string::npos);
}

TEST_F(DemoScript, BadScriptsEndWithTheLineAndReason) {
    struct Case {
        const char* script;
        const char* message;
    };
    // Each case looks for one piece of text, so the same script stands twice, once for its line
    // number and once for the name it could not find. Line numbers count from 1.
    const Case cases[] = {
        {"frames 1\ntap Demo/Nope\n", "script.txt:2: "},
        {"frames 1\ntap Demo/Nope\n", "Nope"},
        {"tap Demo/#99\n", "#99"},
        {"expect Demo/Button/Label text Tapped 7\n",
         "expected Demo/Button/Label text to be 'Tapped 7' but it is 'Tap me'"},
        {"expect Demo/Star loudness 3\n", "'Demo/Star' has no property 'loudness'"},
        {"frames 1\nfrobnicate 3\n", "script.txt:2: unknown command 'frobnicate'"},
        {"release\n", "script.txt:1: finger 1 is not down"},
        {"capture-save x.wav\n", "capture-save without capture-start"},
        {"screenshot /nonexistent-folder/shot.png\n", "/nonexistent-folder/shot.png"},
        {"frames 1\nscreenshot shot.bmp\n", "script.txt:2: cannot write screenshot 'shot.bmp'"},
        {"frames 1\nkey Hyperdrive\n", "script.txt:2: unknown key 'Hyperdrive'"},
    };
    // Each case is a new process with a fresh scene, which is why the label still reads 'Tap me'
    // in the case that expects 'Tapped 7'.
    for (const auto& c : cases) {
        RunResult r = run(c.script);
        EXPECT_EQ(r.exitCode, 1) << c.script << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.script << "\n" << r.err;
    }
    // run() writes the script it is given, so a script file that does not exist needs a direct
    // call.
    RunResult missing =
        runTonvale({"--headless", "--demo", "--script", file("none.txt")}, {}, dir.path());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find(file("none.txt")), std::string::npos) << missing.err;

    // On Linux a folder can be opened for reading and fails only when read, so the message has to
    // say what is wrong with the path.
    std::filesystem::create_directories(file("scripts"));
    RunResult folder =
        runTonvale({"--headless", "--demo", "--script", file("scripts")}, {}, dir.path());
    EXPECT_EQ(folder.exitCode, 1);
    EXPECT_NE(folder.err.find("'" + file("scripts") + "': it is a folder"), std::string::npos)
        << folder.err;
}

TEST_F(DemoScript, MissingPictureOrFontNamesTheFile) {
    const std::string emptyAssets = file("no-assets");
    std::filesystem::create_directories(emptyAssets);
    RunResult picture =
        run("frames 1\n", {"--headless", "--demo"}, {{"TONVALE_ASSETS_DIR", emptyAssets}});
    EXPECT_EQ(picture.exitCode, 1);
    // The message must give both the name the scene uses and, checked next, the full path that was
    // tried.
    EXPECT_NE(picture.err.find("script.txt:1: missing picture 'art/icon_star'"), std::string::npos)
        << picture.err;
    EXPECT_NE(picture.err.find(emptyAssets + "/art/icon_star.svg"), std::string::npos)
        << picture.err;

    // A picture file that is there but cannot be decoded stops the line whose frame shows it.
    const std::string brokenAssets = file("broken-assets");
    // The recursive copy makes the art folder but not its parent, so the parent has to be there
    // first.
    std::filesystem::create_directories(brokenAssets);
    std::filesystem::copy(std::filesystem::path(TONVALE_ASSETS_ART), brokenAssets + "/art",
                          std::filesystem::copy_options::recursive);
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // run starts. The other pictures stay whole, which leaves this one as the only possible cause
    // of the error.
    std::ofstream(brokenAssets + "/art/icon_play.svg") << "not a picture";
    RunResult broken = run("expect Demo/Star activeSelf true\nframes 2\n", {"--headless", "--demo"},
                           {{"TONVALE_ASSETS_DIR", brokenAssets}});
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_NE(broken.err.find("script.txt:2: cannot decode picture file '" + brokenAssets +
                              "/art/icon_play.svg'"),
              std::string::npos)
        << broken.err;

    // The assets folder is not overridden here, so the pictures load and the font is the only
    // thing missing.
    RunResult font =
        run("frames 1\n", {"--headless", "--demo"}, {{"TONVALE_FONT", file("gone.ttf")}});
    EXPECT_EQ(font.exitCode, 1);
    EXPECT_NE(font.err.find("cannot open font file '" + file("gone.ttf") + "'"), std::string::npos)
        << font.err;
}

TEST_F(DemoScript, HeadlessScreenshotShowsTextTintsAndRotation) {
    RunResult r = run("frames 2\nscreenshot " + file("shot.png") + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    expectDemoPicture(file("shot.png"));
    EXPECT_FALSE(std::filesystem::exists(file("shot.png.tmp")));
}

TEST_F(DemoScript, ScreenshotsAreWrittenInTheFormatTheirNameAsks) {
    RunResult r =
        run("frames 2\nscreenshot " + file("shot.jpg") + "\nscreenshot " + file("shot.PNG") + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The buffer starts as eight zero bytes, so a missing or shorter file gives a string that
    // matches neither signature instead of an error.
    auto head = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::string bytes(8, '\0');
        in.read(bytes.data(), 8);
        return bytes;
    };
    // Only three bytes are compared, because the fourth differs between JPEG files, while all
    // eight of PNG's are fixed. Neither signature holds a zero byte, so the comparison with a C
    // string covers it in full.
    EXPECT_EQ(head(file("shot.jpg")).substr(0, 3), "\xFF\xD8\xFF"); // JPEG's start of image
    EXPECT_EQ(head(file("shot.PNG")), "\x89PNG\r\n\x1A\n");
    // IMG_Load goes by the file's content, so the same reader serves for a JPEG.
    PngPixels jpeg(file("shot.jpg"));
    ASSERT_TRUE(jpeg.ok());
    EXPECT_EQ(jpeg.width(), 1280);
    // Lossy, but the star and the background keep their colours.
    EXPECT_TRUE(near(jpeg.at(px(-440), py(60)), STAR, 16));
    EXPECT_TRUE(near(jpeg.at(px(0), py(-320)), BACKGROUND, 10));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(DemoScript, CaptureSavesExactlyTheFramesRun) {
    RunResult r = run("capture-start\nframes 6\ncapture-save " + file("take.wav") + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::ifstream in(file("take.wav"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The readers below index up to byte 43 without a check, so a file shorter than the 44-byte
    // header must stop the test here.
    ASSERT_GE(bytes.size(), 44u);
    // WAV numbers are little-endian: bytes 44 AC give 0x44 | 0xAC << 8 = 44100. Without the cast a
    // byte such as AC could be negative where char is signed, and would spoil the upper bits.
    auto u16 = [&](int at) {
        return int((unsigned char)bytes[at]) | int((unsigned char)bytes[at + 1]) << 8;
    };
    auto u32 = [&](int at) { return unsigned(u16(at)) | unsigned(u16(at + 2)) << 16; };
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 4), "WAVE");
    // In the plain 44-byte header the channel count is at 22, the sample rate at 24, the bits per
    // sample at 34 and the size of the sound data at 40.
    const int channels = u16(22);
    const unsigned rate = u32(24);
    EXPECT_EQ(u16(34), 16);
    // Six frames of 1/60 s each.
    EXPECT_EQ(u32(40), rate / 10 * channels * 2);
    // Six frames last a tenth of a second. At 48000 Hz in stereo that would be 4800 * 2 * 2 =
    // 19200 bytes of sound and a file of 19244, with nothing after the data.
    EXPECT_EQ(bytes.size(), 44 + rate / 10 * channels * 2);
}
