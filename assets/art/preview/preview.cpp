// Renders the art through SDL2_image (the nanosvg rasteriser the app uses) for looking at it:
//   sheet DIR OUT.png          every *.svg of DIR on one contact sheet, bars also tinted
//   mock  DIR OUT.png W H TYPE a mock of the main screen at W x H pixels for instrument TYPE 0..4
//   panels DIR OUT.png W H     a mock of the dialog, settings, search and loading screens
//   check DIR                  loads every *.svg and fails when one does not rasterise
// Build: c++ -std=c++20 -O2 preview.cpp $(pkg-config --cflags --libs sdl2 SDL2_image SDL2_ttf)
// Nothing here is part of the app; the mock only approximates the scene's layout.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Rgba {
    float r, g, b, a;
};

// Instrument tints: bars, upper-row bars, frame, handle (same values as the note model's tables).
const Rgba BAR_TINT[5] = {{0.67f, 0.48f, 0.35f, 1}, {0.8f, 0.8f, 0.8f, 1}, {0.9f, 0.9f, 0.9f, 1},
                          {1, 1, 1, 1},             {1, 1, 1, 1}};
const Rgba FRAME_TINT[5] = {{0.39f, 0.39f, 0.39f, 1}, {1, 1, 1, 1}, {0.39f, 0.39f, 0.39f, 1},
                            {0.39f, 0.39f, 0.39f, 1}, {1, 1, 1, 1}};
const Rgba HANDLE_TINT[5] = {{1, 1, 1, 0.5f}, {1, 1, 1, 0.5f}, {0, 0, 0, 0.3f}, {0, 0, 0, 0.3f},
                             {0, 0, 0, 0.3f}};
const char* BAR_PICTURE[3] = {"bar_wood", "bar_metal", "bar_tube"};
const char* TYPE_NAME[5] = {"Marimba", "Xylophone", "Vibraphone", "Glockenspiel", "Tubular Bell"};
const Rgba WHITE{1, 1, 1, 1};
const Rgba GREEN{0, 1, 0, 1};
const Rgba PINK{1, 0, 1, 1};
const Rgba GREEN55{0, 1, 0, 0.55f};

class Canvas {
  public:
    Canvas(std::string dir, int w, int h) : dir_(std::move(dir)) {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        font_ = TTF_OpenFont("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 22);
    }
    ~Canvas() {
        for (auto& [k, t] : cache_)
            SDL_DestroyTexture(t);
        if (font_)
            TTF_CloseFont(font_);
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(surface_);
    }

    // Draws art/<name>.svg rasterised at exactly w x h, multiplied by tint, turned by deg.
    bool draw(const std::string& name, float x, float y, float w, float h, Rgba tint = WHITE,
              double deg = 0, const SDL_Point* pivot = nullptr) {
        int iw = std::max(1, int(std::lround(w))), ih = std::max(1, int(std::lround(h)));
        SDL_Texture* t = texture(name, iw, ih);
        if (!t)
            return false;
        SDL_SetTextureColorMod(t, Uint8(tint.r * 255), Uint8(tint.g * 255), Uint8(tint.b * 255));
        SDL_SetTextureAlphaMod(t, Uint8(tint.a * 255));
        SDL_Rect dst{int(std::lround(x)), int(std::lround(y)), iw, ih};
        SDL_RenderCopyEx(renderer_, t, nullptr, &dst, deg, pivot, SDL_FLIP_NONE);
        return true;
    }

    void fill(int x, int y, int w, int h, SDL_Color c) {
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
        SDL_Rect r{x, y, w, h};
        SDL_RenderFillRect(renderer_, &r);
    }

    void text(const std::string& s, int cx, int cy, SDL_Color c, int size = 22) {
        if (!font_ || s.empty())
            return;
        TTF_SetFontSize(font_, size);
        SDL_Surface* ts = TTF_RenderUTF8_Blended(font_, s.c_str(), c);
        SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, ts);
        SDL_Rect dst{cx - ts->w / 2, cy - ts->h / 2, ts->w, ts->h};
        SDL_RenderCopy(renderer_, t, nullptr, &dst);
        SDL_DestroyTexture(t);
        SDL_FreeSurface(ts);
    }

    bool save(const std::string& path) {
        SDL_RenderPresent(renderer_);
        return IMG_SavePNG(surface_, path.c_str()) == 0;
    }

    int width() const { return surface_->w; }
    int height() const { return surface_->h; }

  private:
    SDL_Texture* texture(const std::string& name, int w, int h) {
        std::string key = name + "@" + std::to_string(w) + "x" + std::to_string(h);
        if (auto it = cache_.find(key); it != cache_.end())
            return it->second;
        std::string path = dir_ + "/" + name + ".svg";
        SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
        SDL_Surface* s = rw ? IMG_LoadSizedSVG_RW(rw, w, h) : nullptr;
        if (rw)
            SDL_RWclose(rw);
        if (!s) {
            std::fprintf(stderr, "cannot rasterise %s: %s\n", path.c_str(), IMG_GetError());
            return cache_[key] = nullptr;
        }
        SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, s);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_FreeSurface(s);
        return cache_[key] = t;
    }

    std::string dir_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    TTF_Font* font_ = nullptr;
    std::map<std::string, SDL_Texture*> cache_;
};

std::vector<std::string> artNames(const std::string& dir) {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".svg")
            names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Intrinsic size from the file's width/height, as IMG_Load would rasterise it.
SDL_Point intrinsicSize(const std::string& dir, const std::string& name) {
    SDL_Surface* s = IMG_Load((dir + "/" + name + ".svg").c_str());
    if (!s)
        return {0, 0};
    SDL_Point p{s->w, s->h};
    SDL_FreeSurface(s);
    return p;
}

int check(const std::string& dir) {
    int bad = 0;
    for (auto& n : artNames(dir)) {
        SDL_Point p = intrinsicSize(dir, n);
        if (p.x <= 0 || p.y <= 0) {
            std::printf("FAIL %s: %s\n", n.c_str(), IMG_GetError());
            ++bad;
        }
    }
    std::printf("%s\n", bad ? "some art does not load" : "all art loads");
    return bad ? 1 : 0;
}

int sheet(const std::string& dir, const std::string& out) {
    auto names = artNames(dir);
    const int cell = 200, cols = 8;
    int rows = int(names.size() + cols - 1) / cols + 2;
    Canvas c(dir, cols * cell, rows * cell);
    c.fill(0, 0, c.width(), c.height(), {28, 32, 40, 255});
    for (size_t i = 0; i < names.size(); ++i) {
        int cx = int(i % cols) * cell, cy = int(i / cols) * cell;
        // checkerboard under the upper half shows transparency
        for (int y = 0; y < 160; y += 16)
            for (int x = 0; x < cell - 20; x += 16)
                if (((x + y) / 16) % 2 == 0 && y < 80)
                    c.fill(cx + 10 + x, cy + 10 + y, 16, 16, {48, 54, 66, 255});
        SDL_Point p = intrinsicSize(dir, names[i]);
        float s = std::min(170.f / p.x, 150.f / p.y);
        float w = p.x * s, h = p.y * s;
        c.draw(names[i], cx + (cell - w) / 2, cy + 10 + (150 - h) / 2, w, h);
        c.text(names[i], cx + cell / 2, cy + 180, {220, 225, 235, 255}, 13);
    }
    // the bar pictures tinted as each instrument draws them, lower and upper row
    int y0 = int(names.size() + cols - 1) / cols * cell + 10;
    for (int t = 0; t < 5; ++t) {
        Rgba upper = t == 3 ? Rgba{0.24f, 0.24f, 0.24f, 1} : BAR_TINT[t];
        c.draw("frame_rail", 20 + t * 310.f, y0 + 300, 290, 14, FRAME_TINT[t]);
        c.draw(BAR_PICTURE[t / 2], 30 + t * 310.f, y0, 60, 300, BAR_TINT[t]);
        c.draw(BAR_PICTURE[t / 2], 100 + t * 310.f, y0 + 20, 60, 280, BAR_TINT[t]);
        c.draw(BAR_PICTURE[t / 2], 170 + t * 310.f, y0 + 40, 60, 260, upper);
        c.draw(BAR_PICTURE[t / 2], 240 + t * 310.f, y0 + 60, 40, 240, BAR_TINT[t]);
        c.text(TYPE_NAME[t], 150 + t * 310, y0 + 350, {220, 225, 235, 255}, 16);
    }
    return c.save(out) ? 0 : 1;
}

// -------------------------------------------------------------------------------------------
// Mock of the main screen: toolbar with the overview strip on top, the two rows of bars below.
int mock(const std::string& dir, const std::string& out, int W, int H, int type) {
    Canvas c(dir, W, H);
    const float u = H / 1080.f; // pixels per layout unit of the mock
    c.draw("background", W / 2.f - H * 16 / 18.f, 0, H * 16 / 9.f, float(H));

    const int steps0[12] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12};
    const int steps1[12] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 12, 13};
    const int* step = type == 1 ? steps1 : steps0;
    auto isBlack = [&](int m) {
        int q = (type == 1 ? m + 19 : m) % 12;
        return q == 1 || q == 3 || q == 6 || q == 8 || q == 10;
    };
    const float barW = 120 * u, slot = 130 * u / 2;
    const float scrollX = -20 * u; // keyboard scrolled so the left frame post shows
    const float lowerTop = 520 * u, upperTop = 175 * u;

    // frame: two rails per row, following the slope of the bar ends, and an end post
    Rgba ft = FRAME_TINT[type];
    float xEnd = 48 * slot + barW;
    double slope = std::atan2(4.0 * 41 * u * 0.5, xEnd) * 180 / M_PI;
    for (float ry : {lowerTop + 120 * u, lowerTop + 430 * u, upperTop + 95 * u, upperTop + 330 * u}) {
        bool lower = ry > lowerTop;
        SDL_Point pv{0, int(11 * u)};
        if (type == 4 && lower && ry > lowerTop + 200 * u)
            continue; // the bell's frame has no lower rail
        c.draw("frame_rail", scrollX + 20 * u, ry, xEnd, 22 * u, ft, lower ? -slope : 0, &pv);
    }
    c.draw("frame_end", scrollX - 10 * u, lowerTop + 80 * u, 50 * u, 420 * u, ft);
    c.draw("frame_end", scrollX - 10 * u, upperTop + 60 * u, 50 * u, 320 * u, ft);

    const char* names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    int offset[5] = {0, 19, 0, 12, 24};
    for (int pass = 0; pass < 2; ++pass) {
        for (int m = 48; m <= 89; ++m) {
            bool black = isBlack(m);
            if (black != (pass == 0))
                continue;
            int d = m - 48;
            int h = 14 * (d / 12) + step[d % 12];
            float x = scrollX + 30 * u + h * slot;
            if (x > W)
                continue;
            float y, bh;
            if (black) {
                y = upperTop, bh = 380 * u;
            } else {
                y = lowerTop + 2 * d * u, bh = (540 - 4 * d) * u;
            }
            Rgba tint = BAR_TINT[type];
            if (black && type == 3)
                tint = {0.24f, 0.24f, 0.24f, 1};
            c.draw(BAR_PICTURE[type / 2], x, y, barW, bh, tint);
            int p = m + offset[type];
            std::string label = std::string(1, names[p % 12][0]) + std::to_string(p / 12 - 1) +
                                (names[p % 12][1] ? "#" : "");
            bool dark = type == 4 || (type >= 2 && !(black && type == 3));
            SDL_Color lc = dark ? SDL_Color{40, 44, 52, 255} : SDL_Color{255, 248, 236, 255};
            c.text(label, int(x + barW / 2), int(y + bh - (type == 4 ? 70 : 40) * u), lc,
                   int(24 * u));
            // a struck bar, a highlighted bar with its marker, a falling note
            if (m == 55) {
                c.draw("tap_glow", x, y, barW, bh);
                c.draw("mallet", x - 80 * u, y - 60 * u + 60 * u, 70 * u, 420 * u, WHITE, -18);
            }
            if (m == 60) {
                c.draw("support_rect", x, y, barW, bh);
                c.draw("song_rect", x, y, barW, bh, GREEN);
            }
            if (m == 64) {
                c.draw("note_marker", x + barW / 2 - 55 * u, y + 60 * u, 110 * u, 110 * u, GREEN55);
                c.draw("ring", x + barW / 2 - 40 * u, y + 75 * u, 80 * u, 80 * u, GREEN55);
                c.draw("sub_rect", x + 20 * u, y + 220 * u, barW - 40 * u, 140 * u, GREEN);
                c.draw("roll_indicator", x + barW / 2 - 22 * u, y + 268 * u, 44 * u, 44 * u,
                       GREEN);
            }
            if (m == 61) {
                c.draw("song_rect", x, y, barW, bh, PINK);
                c.draw("roll_marker", x + barW / 2 - 25 * u, y + 30 * u, 50 * u, 50 * u, WHITE);
            }
        }
    }
    c.draw("particle", scrollX + 30 * u + 18 * slot, lowerTop + 160 * u, 30 * u, 30 * u, PINK);
    c.draw("particle", scrollX + 30 * u + 18 * slot + 50 * u, lowerTop + 120 * u, 20 * u, 20 * u,
           PINK);

    // toolbar: one panel strip, the overview strip in the scroll track, buttons with icons
    c.draw("toolbar", 0, 0, float(W), 165 * u);
    // room for the menu and instrument buttons on the left, four round buttons on the right
    bool narrow = float(W) / H < 1.4f;
    float trackX = (narrow ? 230 : 300) * u, trackY = 30 * u, trackH = 95 * u;
    float trackW = W - trackX - 420 * u;
    c.draw("scroll_track", trackX, trackY, trackW, trackH);
    float ms = (trackW - 30 * u) / (48 * 9.f + 16);
    for (int m = 48; m <= 89; ++m) {
        int d = m - 48, h = 14 * (d / 12) + step[d % 12];
        bool black = isBlack(m);
        float mx = trackX + 15 * u + 9 * h * ms;
        float my = trackY + 8 * u + (black ? 0 : 34 * u + d * 0.25f * u);
        float mh = (black ? 36 : 46 - d * 0.5f) * u;
        Rgba tint = black && type == 3 ? Rgba{0.24f, 0.24f, 0.24f, 1} : BAR_TINT[type];
        c.draw(BAR_PICTURE[type / 2], mx, my, 16 * ms, mh, tint);
        if (m == 60 || m == 64)
            c.draw("mini_highlight", mx, my, 16 * ms, mh, GREEN);
    }
    float visible = float(W) / (48 * slot + barW + 50 * u);
    c.draw("scroll_handle", trackX + 4 * u, trackY, trackW * visible, trackH, HANDLE_TINT[type]);

    float bs = 86 * u, by = 34 * u;
    c.draw("button_round", 24 * u, by, bs, bs);
    c.draw("icon_menu", 24 * u + bs * 0.22f, by + bs * 0.22f, bs * 0.56f, bs * 0.56f);
    if (narrow) {
        c.draw("button", 124 * u, by + 8 * u, 96 * u, 70 * u);
        c.draw("icon_instrument", 148 * u, by + 19 * u, 48 * u, 48 * u);
    } else {
        c.draw("button", 124 * u, by + 8 * u, 160 * u, 70 * u);
        c.text(TYPE_NAME[type], int(204 * u), int(by + 43 * u), {235, 238, 244, 255}, int(20 * u));
    }
    float rx = W - 24 * u - bs;
    for (const char* icon : {"icon_settings", "icon_export", "icon_record", "icon_play"}) {
        c.draw("button_round", rx, by, bs, bs);
        Rgba it = std::string(icon) == "icon_record" ? Rgba{1, 0.36f, 0.33f, 1} : WHITE;
        c.draw(icon, rx + bs * 0.22f, by + bs * 0.22f, bs * 0.56f, bs * 0.56f, it);
        rx -= bs + 12 * u;
    }
    c.text("Ode to Joy", int(trackX + trackW / 2), int(138 * u), {235, 238, 244, 255},
           int(18 * u));
    return c.save(out) ? 0 : 1;
}

// Mock of the panels: the dialog, the settings rows, a search field and the loading screen.
int panels(const std::string& dir, const std::string& out, int W, int H) {
    Canvas c(dir, W, H);
    const float u = H / 1080.f;
    const SDL_Color text{235, 238, 244, 255}, dim{170, 178, 192, 255};
    c.draw("background", W / 2.f - H * 16 / 18.f, 0, H * 16 / 9.f, float(H));
    c.draw("progress_backdrop", 0, 0, float(W), float(H));

    // the generic dialog
    float px = W / 2.f - 620 * u, py = 90 * u;
    c.draw("panel", px, py, 560 * u, 380 * u);
    c.text("Save recording", int(px + 280 * u), int(py + 60 * u), text, int(30 * u));
    c.text("Do you want to keep this recording?", int(px + 280 * u), int(py + 150 * u), dim,
           int(22 * u));
    const char* labels[3] = {"Cancel", "Delete", "Save"};
    for (int i = 0; i < 3; ++i) {
        float bx = px + (30 + i * 170) * u;
        c.draw("button", bx, py + 260 * u, 160 * u, 64 * u);
        c.text(labels[i], int(bx + 80 * u), int(py + 290 * u), text, int(22 * u));
    }
    c.draw("button_round", px + 500 * u, py - 20 * u, 70 * u, 70 * u);
    c.draw("icon_close", px + 517 * u, py - 3 * u, 36 * u, 36 * u);

    // settings rows: toggles and sliders
    float sx = W / 2.f + 60 * u, sy = 90 * u;
    c.draw("panel", sx, sy, 560 * u, 560 * u);
    c.text("Settings", int(sx + 280 * u), int(sy + 50 * u), text, int(28 * u));
    const char* rows[4] = {"Note labels", "Roll", "Hide mallet", "Low latency"};
    const char* icons[4] = {"icon_label", "icon_roll", "icon_mallet", "icon_speed"};
    for (int i = 0; i < 4; ++i) {
        float ry = sy + (100 + i * 80) * u;
        c.draw(icons[i], sx + 30 * u, ry + 4 * u, 44 * u, 44 * u);
        c.text(rows[i], int(sx + 200 * u), int(ry + 26 * u), text, int(22 * u));
        c.draw(i % 2 ? "toggle_off" : "toggle_on", sx + 420 * u, ry, 100 * u, 50 * u);
    }
    for (int i = 0; i < 2; ++i) {
        float ry = sy + (440 + i * 50) * u, w = 300 * u, f = i ? 0.3f : 0.65f;
        c.text(i ? "Room" : "Decay", int(sx + 90 * u), int(ry + 12 * u), dim, int(20 * u));
        c.draw("slider_track", sx + 180 * u, ry, w, 24 * u);
        Rgba on = i ? Rgba{0.6f, 0.62f, 0.66f, 1} : Rgba{93 / 255.f, 41 / 255.f, 42 / 255.f, 1};
        c.draw("slider_fill", sx + 180 * u, ry, w * f, 24 * u, on);
        c.draw("slider_handle", sx + 180 * u + w * f - 24 * u, ry - 12 * u, 48 * u, 48 * u);
    }

    // search field and list row with icons
    float fx = W / 2.f - 620 * u, fy = 520 * u;
    c.draw("panel", fx, fy, 560 * u, 250 * u);
    c.draw("input_field", fx + 30 * u, fy + 30 * u, 400 * u, 64 * u);
    c.draw("icon_search", fx + 45 * u, fy + 44 * u, 36 * u, 36 * u, {0.7f, 0.74f, 0.8f, 1});
    c.text("Search songs", int(fx + 190 * u), int(fy + 62 * u), dim, int(22 * u));
    c.draw("button_round", fx + 450 * u, fy + 22 * u, 80 * u, 80 * u);
    c.draw("icon_sort", fx + 470 * u, fy + 42 * u, 40 * u, 40 * u);
    const char* rowIcons[5] = {"icon_play", "icon_pause", "icon_stop", "icon_share",
                               "icon_delete"};
    for (int i = 0; i < 5; ++i) {
        c.draw("button_round", fx + (30 + i * 100) * u, fy + 130 * u, 84 * u, 84 * u);
        c.draw(rowIcons[i], fx + (51 + i * 100) * u, fy + 151 * u, 42 * u, 42 * u);
    }

    // loading screen's progress bar
    float lx = W / 2.f - 500 * u, ly = 880 * u;
    c.text("Loading Marimba Audio...", W / 2, int(ly - 40 * u), text, int(28 * u));
    c.draw("slider_track", lx, ly, 1000 * u, 30 * u);
    c.draw("slider_fill", lx, ly, 1000 * u * 0.64f, 30 * u, {0.95f, 0.66f, 0.23f, 1});
    const char* more[6] = {"icon_world", "icon_star", "icon_more_apps", "icon_reverb",
                           "icon_check", "icon_instrument"};
    for (int i = 0; i < 6; ++i) {
        c.draw("button", W / 2.f + (60 + i * 95) * u, 690 * u, 85 * u, 70 * u);
        c.draw(more[i], W / 2.f + (81 + i * 95) * u, 701 * u, 44 * u, 44 * u);
    }
    return c.save(out) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s sheet DIR OUT.png | mock DIR OUT.png W H TYPE | panels DIR OUT.png W H | check DIR\n",
                     argv[0]);
        return 2;
    }
    SDL_Init(0);
    IMG_Init(IMG_INIT_PNG);
    TTF_Init();
    std::string cmd = argv[1], dir = argv[2];
    int rc = 2;
    if (cmd == "check")
        rc = check(dir);
    else if (cmd == "sheet" && argc >= 4)
        rc = sheet(dir, argv[3]);
    else if (cmd == "panels" && argc >= 6)
        rc = panels(dir, argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
    else if (cmd == "mock" && argc >= 7)
        rc = mock(dir, argv[3], std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
    TTF_Quit();
    IMG_Quit();
    SDL_Quit();
    return rc;
}
