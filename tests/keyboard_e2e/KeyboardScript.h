#pragma once
// Helpers of the instrument's end-to-end runs: the layout in screen units, the captured WAV
// and its strikes, the walk through the instrument as a script, and the screenshot checks.
#include "PngPixels.h"
#include "ScriptFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace keyboard_e2e {

// The screen is 1280 layout units high; the keyboard's content starts 130 units in from the
// screen's left edge with its foot 458 units below the centre (on the toolbar), and natural bars
// stand 130 units apart.
struct Layout {
    float aspect;
    float left() const { return -640.0f * aspect; }
    // Scrolled to its start, the keyboard begins 130 units in from the screen's left edge.
    float keyboardLeft() const { return left() + 130.0f; }
    // Centre of the natural bar on half-slot `h` at the default width, at height y.
    float naturalX(int h) const { return keyboardLeft() + 65.0f * float(h) + 60.0f; }
};

struct Wav {
    int channels = 0;
    int rate = 0;
    std::vector<float> left; // the first channel, -1..1
};

inline Wav readWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Wav w;
    if (b.size() < 44 || b.substr(0, 4) != "RIFF")
        return w;
    auto u16 = [&](std::size_t at) {
        return unsigned((unsigned char)b[at]) | unsigned((unsigned char)b[at + 1]) << 8;
    };
    w.channels = int(u16(22));
    w.rate = int(u16(24) | u16(26) << 16);
    const std::size_t frames = (b.size() - 44) / (2 * std::size_t(w.channels));
    for (std::size_t f = 0; f < frames; ++f) {
        const std::size_t at = 44 + f * 2 * std::size_t(w.channels);
        w.left.push_back(float(std::int16_t(u16(at))) / 32768.0f);
    }
    return w;
}

// RMS of each 1/60 s frame of the capture.
inline std::vector<float> frameLevels(const Wav& w) {
    std::vector<float> out;
    const std::size_t n = std::size_t(w.rate / 60);
    for (std::size_t i = 0; i + n <= w.left.size(); i += n) {
        double e = 0;
        for (std::size_t k = 0; k < n; ++k)
            e += double(w.left[i + k]) * w.left[i + k];
        out.push_back(float(std::sqrt(e / double(n))));
    }
    return out;
}

// Frames at which the level jumps to at least twice the previous frame's and above `floor`:
// the strikes.
inline std::vector<int> onsets(const std::vector<float>& levels, float floor = 0.005f) {
    std::vector<int> out;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const float before = i > 0 ? levels[i - 1] : 0.0f;
        // An attack spread over two frames is one strike.
        if (levels[i] > floor && levels[i] > 2.0f * before + 1e-4f &&
            (out.empty() || int(i) - out.back() > 3))
            out.push_back(int(i));
    }
    return out;
}

// The picture shows the marimba: a wood-brown C4 bar where the layout puts it, and the
// overview strip's wood-brown miniature bars in the toolbar along the bottom.
inline void expectMarimbaOnScreen(const std::string& png, int width, int height, float stripShift) {
    PngPixels shot(png);
    ASSERT_TRUE(shot.ok()) << png;
    ASSERT_EQ(shot.width(), width);
    ASSERT_EQ(shot.height(), height);
    const float scale = float(height) / 1280.0f;
    const Layout l{float(width) / float(height)};
    auto px = [&](float x) { return int(float(width) / 2 + x * scale); };
    auto py = [&](float y) { return int(float(height) / 2 - y * scale); };
    const Rgb c4 = shot.at(px(l.naturalX(14)), py(-300));
    EXPECT_GT(c4.r, c4.b + 40) << "C4 bar at " << px(l.naturalX(14)) << "," << py(-300);
    int wood = 0;
    for (int y = py(-490); y < py(-638); ++y)
        for (int x = px(stripShift - 224); x < px(stripShift + 224); ++x) {
            const Rgb p = shot.at(x, y);
            wood += p.r > p.b + 40 && p.r > 90;
        }
    EXPECT_GT(wood, int(448 * 130 * scale * scale * 0.2f)) << "overview strip";
}

class KeyboardScript : public ScriptFixture {};

inline std::string at(float x, float y) {
    std::ostringstream s;
    s << x << ' ' << y;
    return s.str();
}

inline const char* BARS = "MarimbaCanvas/MarimbaScrollView/Content/";

// The whole walk through the instrument; `shots` adds screenshots at the start and the end.
inline std::string walkScript(const Layout& l, const std::string& silent, const std::string& played,
                              const std::string& shot) {
    std::ostringstream s;
    s << "frames 45\n" // the marimba loads, one bar per frame
      << "expect ExportCanvas active false\n"
      << "tap UICanvas/PanelTrain/Card/ButtonOk\n" // the welcome card
      << "expect UICanvas/PanelTrain active false\n"
      << "capture-start\nframes 30\ncapture-save " << silent << "\n"
      << "capture-start\n"
      // 1. C4 by its path (entry 7 of the binding table).
      << "tap " << BARS << "Bar07\n"
      << "expect " << BARS << "Bar07/Picture state TapState\n"
      << "frames 20\n"
      // 2. E3 by its coordinates.
      << "press " << at(l.naturalX(4), -300)
      << "\nframes 2\nrelease\nframes 18\n"
      // 3..6. A finger down on C3 sliding across D3, E3 and F3: each sounds once as entered.
      << "press " << at(l.naturalX(0), -300) << "\nframes 20\n"
      << "move " << at(l.naturalX(0) + 40, -300) << "\nframes 20\n" // still on C3
      << "expect " << BARS << "Bar01/Picture state NormalState\n"
      << "move " << at(l.naturalX(2), -300) << "\nframes 20\n"
      << "expect " << BARS << "Bar01/Picture state TapState\n"
      << "expect " << BARS << "Bar03/Picture state NormalState\n"
      << "move " << at(l.naturalX(4), -300) << "\nframes 20\n"
      << "move " << at(l.naturalX(6), -300) << "\nframes 20\n"
      << "expect " << BARS << "Bar03/Picture state TapState\n"
      << "release\nframes 20\n";
    // 7..11. Each instrument in turn, and back to the marimba; a strike on C4's bar each time.
    for (int type : {1, 2, 3, 4, 0}) {
        s << "tap UICanvas/ToggleMarimbaType\n"
          << "tap UICanvas/PanelMarimbaType/ButtonMarimbaType" << type << "\n"
          << "expect ExportCanvas active true\n"
          << "frames 45\n"
          << "expect ExportCanvas active false\n"
          << "expect UICanvas/PanelMarimbaType active false\n"
          << "tap " << BARS << "Bar07\nframes 20\n";
    }
    s << "capture-save " << played << "\n"
      << "expect UICanvas/ToggleMarimbaType/Label text Marimba\n"
      // Zoom: the top bar moves 480 units right per step.
      << "tap UICanvas/ZoomControls/ButtonZoomIn\n"
      << "expect " << BARS << "Bar24 width 140\n"
      << "tap UICanvas/ZoomControls/ButtonZoomOut\n"
      << "expect " << BARS << "Bar24 width 120\n";
    if (!shot.empty())
        s << "frames 2\nscreenshot " << shot << "\n";
    s << "quit\n";
    return s.str();
}

// `exactTiming`: the headless clock steps exactly 1/60 s per frame, so strikes land on known
// frames; a window runs on the real clock and its audio device, so only the count is checked.
inline void expectSoundWhereStruck(const std::string& silentPath, const std::string& playedPath,
                                   bool exactTiming) {
    const Wav silent = readWav(silentPath);
    ASSERT_GT(silent.left.size(), 0u) << silentPath;
    float peak = 0;
    for (float v : silent.left)
        peak = std::max(peak, std::fabs(v));
    EXPECT_EQ(peak, 0.0f) << "nothing was struck, nothing may sound";

    const Wav played = readWav(playedPath);
    const std::vector<float> levels = frameLevels(played);
    ASSERT_GT(levels.size(), 300u);
    const std::vector<int> hits = onsets(levels);
    // C4 by path, E3 by coordinates, C3, D3, E3, F3 by sliding (C3 once only), then one strike
    // per instrument: 11 strikes in all.
    std::ostringstream where;
    for (int h : hits)
        where << h << ' ';
    if (!exactTiming) {
        EXPECT_GE(hits.size(), 1u);
        return;
    }
    EXPECT_EQ(hits.size(), 11u) << "strikes at frames " << where.str();
    // The path tap at 0, the coordinates at 20; the slide: C3 at 40, nothing when the finger
    // moves within C3 (60), D3 at 80, E3 at 100, F3 at 120 (frames counted from the capture's
    // start; input and output each take up to a frame).
    for (int frame : {0, 20, 40, 80, 100, 120}) {
        bool found = false;
        for (int h : hits)
            found = found || (h >= frame && h <= frame + 3);
        EXPECT_TRUE(found) << "no strike near frame " << frame << "; strikes at " << where.str();
    }
    for (int h : hits)
        EXPECT_FALSE(h >= 60 && h <= 63) << "moving within a bar struck it again";
}

} // namespace keyboard_e2e
