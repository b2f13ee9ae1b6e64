// The window's close button under a real display (Xvfb in CI): it opens the exit dialog instead
// of ending the run, and the dialog's Exit ends it. The test closes the window the way a window
// manager does, with a WM_DELETE_WINDOW message.
#include "ScriptFixture.h"

#include <X11/Xlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

namespace {

// An odd window size, so that the test closes its own window and no other test's on the display.
constexpr int WIDTH = 1001;
constexpr int HEIGHT = 619;

// The windows named `title` of the test's size below `w`.
void findWindows(Display* d, Window w, const char* title, std::vector<Window>& out) {
    char* name = nullptr;
    XWindowAttributes a{};
    if (XFetchName(d, w, &name) && name && std::strcmp(name, title) == 0 &&
        XGetWindowAttributes(d, w, &a) && a.width == WIDTH && a.height == HEIGHT)
        out.push_back(w);
    if (name)
        XFree(name);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i)
            findWindows(d, children[i], title, out);
        if (children)
            XFree(children);
    }
}

// Waits for the window and for the app to have run its first frames (the script's screenshot
// appears then), then asks the window to close.
bool closeWindowWhenShown(const char* title, const std::string& startedMark) {
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    // Other tests' windows come and go on the same display while the tree is walked: a window
    // gone between the listing and the question is an error to pass over, not one that ends
    // the process (Xlib's default handler exits).
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    std::vector<Window> windows;
    for (int i = 0; i < 200 && windows.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        findWindows(d, DefaultRootWindow(d), title, windows);
    }
    if (!windows.empty()) {
        for (int i = 0; i < 600 && !std::filesystem::exists(startedMark); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (Window w : windows) {
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = w;
            e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
            e.xclient.format = 32;
            e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
            e.xclient.data.l[1] = CurrentTime;
            XSendEvent(d, w, False, NoEventMask, &e);
        }
        XFlush(d);
    }
    XCloseDisplay(d);
    return !windows.empty();
}

class CloseButtonWindow : public ScriptFixture {};

TEST_F(CloseButtonWindow, TheCloseButtonAsksFirstAndExitEndsTheRun) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no display (run under Xvfb)";
    const std::string started = file("started.png");
    auto closer = std::async(std::launch::async,
                             [started] { return closeWindowWhenShown("Tonvale", started); });
    RunResult r = run("frames 30\n"
                      "screenshot " + started + "\n"
                      "wait 6\n" // the close request arrives meanwhile
                      "expect UICanvas/PanelGeneral active true\n"
                      "dump UICanvas/PanelGeneral/Window/Title\n"
                      "tap UICanvas/PanelGeneral/ButtonRight\n"
                      // Reached only if Exit did not end the run: the dialog is closed now.
                      "expect UICanvas/PanelGeneral active true\n",
                      {"--size", std::to_string(WIDTH) + "x" + std::to_string(HEIGHT)},
                      {{"SDL_VIDEODRIVER", "x11"}});
    ASSERT_TRUE(closer.get()) << "no window named Tonvale appeared";
    EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("Exit Game"), std::string::npos) << r.out;
}

} // namespace
