#include "App.h"

#include "AudioCapture.h"
#include "DemoScene.h"
#include "NoticePanel.h"
#include "ScriptError.h"
#include "ScriptHost.h"
#include "ScriptParser.h"
#include "ScriptRunner.h"
#include "content/TonvaleScene.h"

#include "platform/MemoryClipboard.h"
#include "platform/MemorySettings.h"
#include "platform/Platform.h"
#include "platform/RecordingBrowser.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioError.h"
#include "platform/audio/ManualDevice.h"
#include "platform/audio/Resources.h"
#include "platform/audio/SampleLoader.h"
#include "platform/desktop/BuildSettingsFile.h"
#include "platform/desktop/DataFolder.h"
#include "platform/desktop/DesktopAdService.h"
#include "platform/desktop/DesktopShareSheet.h"
#include "platform/desktop/FileSettings.h"
#include "platform/desktop/FrameClock.h"
#include "platform/desktop/ImageResolver.h"
#include "platform/desktop/OffscreenTarget.h"
#include "platform/desktop/PictureCheck.h"
#include "platform/desktop/RtMidiInput.h"
#include "platform/desktop/SceneRenderer.h"
#include "platform/desktop/Screenshot.h"
#include "platform/desktop/SdlBrowser.h"
#include "platform/desktop/SdlClipboard.h"
#include "platform/desktop/SdlInput.h"
#include "platform/desktop/SdlWindow.h"
#include "platform/net/CurlHttp.h"
#include "platform/net/PictureStore.h"
#include "platform/scene/Camera.h"
#include "platform/scene/DrawList.h"
#include "platform/scene/ManualClock.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Signal.h"
#include "shell/Admob.h"
#include "shell/Main.h"

#include "platform/desktop/SdlAudioDevice.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iostream>

namespace tonvale::app {

namespace {

constexpr float HEADLESS_FRAME = 1.0f / 60.0f;

std::string fontPath() {
    if (const char* env = std::getenv("TONVALE_FONT"); env && *env)
        return env;
    return TONVALE_DEFAULT_FONT;
}

// The sample catalogue among the packaged resources, as the address the catalogue and the
// more-apps panel put their paths after: a file:// URL whose path is percent-encoded, so that
// a folder with blanks or '#' in its name still reads as a path.
std::string packagedCatalogueUrl(const std::string& assetsDir) {
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : assetsDir + "/catalog") {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            url += char(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

} // namespace

class App::Impl : public ScriptHost {
  public:
    explicit Impl(CommandLine commandLine) : cl_(std::move(commandLine)) {}
    ~Impl() override;

    int run();

    // ---- ScriptHost ----
    scene::Scene& scene() override { return *scene_; }
    bool frame() override;
    void key(const std::string& name, KeyAction action) override;
    bool screenshot(const std::string& path, std::string& error) override;
    AudioCapture* capture() override { return capture_.get(); }
    void dropFile(const std::string& path) override;
    bool awaitNetwork(int ms) override;
    std::string fatalError() const override { return fatal_; }

  private:
    bool start(std::string& error);
    void startServices(const desktop::DataFolder& folder);
    bool openWindow(std::string& error);
    void startAudio();
    void updateLayout(bool notify);
    void requestExit();
    // A MIDI file for the tutorial (dropped, or named on the command line).
    void openSongFile(const std::string& path);
    scene::Vec2 screenPixels() const;

    // The parts of one frame, in order (see frame()).
    bool takeInput();
    float advanceClock();
    void update(float seconds);
    bool draw();
    void present();
    bool drawn_ = false; // the window's frame was drawn this time round, so it is presented
    std::vector<SDL_Rect> changed_; // what the last draws changed, to present
    bool drawTo(desktop::SceneRenderer& renderer);

    CommandLine cl_;
    bool sdlStarted_ = false;

    // Where packaged resources come from, found once at start-up for everyone who reads them.
    std::string assetsDir_;

    // Services (filled into tonvale::platform()).
    std::unique_ptr<Settings> settings_;
    desktop::SdlBrowser browser_;
    std::unique_ptr<desktop::SdlClipboard> clipboard_;
    // Headless runs start no browser or file manager and keep the clipboard to themselves.
    RecordingBrowser headlessBrowser_;
    MemoryClipboard headlessClipboard_;
    std::unique_ptr<desktop::DesktopShareSheet> share_;
    desktop::DesktopAdService adverts_;
    // The network: downloaded pictures live in the store until the renderers draw them.
    net::PictureStore downloadedPictures_;
    std::unique_ptr<net::CurlHttp> http_;
    // MIDI controllers play a window's instrument; a headless run hears none, so that it
    // sounds the same on every machine.
    std::unique_ptr<desktop::RtMidiInput> midi_;

    // Time.
    scene::ManualClock manualClock_{HEADLESS_FRAME};
    desktop::FrameClock realClock_;

    // Audio: the engine outlives the scene, whose voices it plays.
    std::unique_ptr<audio::AudioEngine> engine_;
    audio::ManualDevice* pumped_ = nullptr; // set when this loop pumps the output itself
    std::unique_ptr<AudioCapture> capture_;

    // Drawing.
    std::unique_ptr<desktop::ImageResolver> images_;
    std::unique_ptr<desktop::SdlWindow> window_;
    std::unique_ptr<desktop::SceneRenderer> renderer_;
    // Headless: frames check their pictures; screenshots draw off screen, made on first use.
    std::unique_ptr<desktop::PictureCheck> pictureCheck_;
    std::unique_ptr<desktop::OffscreenTarget> offscreen_;
    std::unique_ptr<desktop::SceneRenderer> offscreenRenderer_;
    desktop::SdlInput input_;
    scene::DrawList drawList_;

    // The scene and its screen.
    scene::Signal<scene::Vec2> screenResized_;
    std::unique_ptr<scene::Scene> scene_;
    scene::Vec2 lastPixels_;

    std::string fatal_;
    bool quit_ = false;
};

App::App(CommandLine commandLine) : impl_(std::make_unique<Impl>(std::move(commandLine))) {}
App::~App() = default;
int App::run() {
    return impl_->run();
}

App::Impl::~Impl() {
    // The scene goes first: its behaviours may still use the services and the engine.
    scene_.reset();
    http_.reset(); // what is still in flight belonged to routines that are gone
    Admob::resetToLaunchValues();
    capture_.reset();
    offscreenRenderer_.reset();
    offscreen_.reset();
    renderer_.reset();
    window_.reset();
    engine_.reset();
    midi_.reset();
    resetPlatform();
    TTF_Quit();
    IMG_Quit();
    if (sdlStarted_)
        SDL_Quit();
}

// -------------------------------------------------------------------------------------------
// Start-up
// -------------------------------------------------------------------------------------------

bool App::Impl::start(std::string& error) {
    assetsDir_ = Resources::assetsRoot().string();

    // Headless runs start no SDL subsystem (software rendering, fonts and pictures work
    // without), so they need no display and touch no session services.
    if (!cl_.headless) {
        // The close button asks the instrument first (its exit dialog) instead of ending the
        // run outright; a quit request from the system still ends it.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            error = std::string("cannot start SDL: ") + SDL_GetError() +
                    " (no display? try --headless)";
            return false;
        }
        sdlStarted_ = true;
        // Without a display SDL falls back to a driver that shows nothing; an app nobody can
        // see or touch must not run on unless that driver was asked for.
        const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
            error = "no display to open a window on (set DISPLAY, or run a script with --headless)";
            return false;
        }
    }
    if (TTF_Init() != 0) {
        error = std::string("cannot start the font renderer: ") + TTF_GetError();
        return false;
    }
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);

    // Text must be drawable before anything is shown.
    if (TTF_Font* f = TTF_OpenFont(fontPath().c_str(), 16)) {
        TTF_CloseFont(f);
    } else {
        error = "cannot open font file '" + fontPath() + "': " + TTF_GetError();
        return false;
    }

    // A data folder that cannot keep anything does not stop the instrument: it plays, and says
    // on screen that nothing will be saved.
    const desktop::DataFolder dataFolder = desktop::DataFolder::resolve();
    if (!dataFolder.writable())
        std::cerr << "tonvale: " << dataFolder.problem() << '\n';
    startServices(dataFolder);

    images_ = std::make_unique<desktop::ImageResolver>(assetsDir_);
    images_->setRuntimePictures(&downloadedPictures_);
    if (cl_.headless)
        pictureCheck_ = std::make_unique<desktop::PictureCheck>(*images_);
    else if (!openWindow(error))
        return false;

    Platform& p = platform();
    startAudio();
    capture_ = std::make_unique<AudioCapture>(*engine_);
    p.audio = engine_.get();

    scene_ = std::make_unique<scene::Scene>(cl_.headless ? static_cast<scene::Clock&>(manualClock_)
                                                         : static_cast<scene::Clock&>(realClock_));
    p.scene = scene_.get();
    try {
        if (cl_.demo)
            DemoScene::build(*scene_);
        else
            buildTonvaleScene(*scene_, TonvaleSceneServices{p, screenResized_});
    } catch (const std::exception& e) {
        error = std::string("cannot build the scene: ") + e.what();
        return false;
    }
    updateLayout(false);
    scene_->onKey.connect([this](const std::string& key) {
        if (key == "Escape")
            requestExit();
    });
    if (!dataFolder.writable())
        NoticePanel::show(*scene_, dataFolder.problem());
    // The controller holds it until its first song is prepared, and opens it then.
    if (!cl_.songFile.empty())
        openSongFile(cl_.songFile);
    return true;
}

void App::Impl::startServices(const desktop::DataFolder& folder) {
    Platform& p = platform();
    p.assetsDir = assetsDir_;
    if (folder.exists()) {
        // A folder that refuses writes still gives the settings and recordings it holds; each
        // write fails on its own and keeps its value for this run.
        p.dataDir = folder.path();
        settings_ = std::make_unique<desktop::FileSettings>(p.dataDir + "/" +
                                                            desktop::FileSettings::FILE_NAME);
    } else {
        // Saving off: no folder for recordings and exports, settings only for this run.
        settings_ = std::make_unique<MemorySettings>();
    }
    p.settings = settings_.get();
    if (cl_.headless) {
        p.browser = &headlessBrowser_;
        p.clipboard = &headlessClipboard_;
        share_ = std::make_unique<desktop::DesktopShareSheet>(&headlessClipboard_, /*opener=*/"");
    } else {
        clipboard_ = std::make_unique<desktop::SdlClipboard>();
        p.browser = &browser_;
        p.clipboard = clipboard_.get();
        share_ = std::make_unique<desktop::DesktopShareSheet>(clipboard_.get());
    }
    p.share = share_.get();
    p.adverts = &adverts_;
    if (!cl_.headless) {
        midi_ = std::make_unique<desktop::RtMidiInput>();
        p.midiInput = midi_.get();
    }
    p.build = desktop::BuildSettingsFile::load();
    // A build without a content server of its own still has a catalogue, with no network.
    if (p.build.serviceBaseUrl.empty())
        p.build.serviceBaseUrl = packagedCatalogueUrl(assetsDir_);
    http_ = std::make_unique<net::CurlHttp>(p.build.serviceBaseUrl, downloadedPictures_);
    p.http = http_.get();
    p.quit = [this] { quit_ = true; };
}

bool App::Impl::openWindow(std::string& error) {
    try {
        window_ = std::make_unique<desktop::SdlWindow>("Tonvale", cl_.width, cl_.height);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    renderer_ = std::make_unique<desktop::SceneRenderer>(window_->renderer(), *images_, fontPath());
    // The window's icon; a missing icon only leaves the system's default.
    const std::string& icon = images_->resolve("art/app_icon");
    if (SDL_RWops* rw = icon.empty() ? nullptr : SDL_RWFromFile(icon.c_str(), "rb")) {
        if (SDL_Surface* picture = IMG_LoadSizedSVG_RW(rw, 128, 128)) {
            SDL_SetWindowIcon(window_->window(), picture);
            SDL_FreeSurface(picture);
        }
        SDL_RWclose(rw);
    }
    return true;
}

// Every packaged sample is 44100 Hz, and so is an export. Mixing at that rate means a sample
// goes to its voice as it is, with no conversion on the main thread while an instrument loads
// bar by bar; where the hardware runs at another rate, SDL converts the mixed stream on its own
// audio thread.
static constexpr int OUTPUT_SAMPLE_RATE = 44100;

void App::Impl::startAudio() {
    const audio::AudioConfiguration config{OUTPUT_SAMPLE_RATE, 0, 2};
    if (!cl_.headless) {
        try {
            engine_ = std::make_unique<audio::AudioEngine>(
                std::make_unique<audio::SdlAudioDevice>(), config);
            return;
        } catch (const std::exception& e) {
            std::cerr << "tonvale: no audio output (" << e.what() << "); running silent\n";
        }
    }
    // Headless runs, and windows without an audio device, mix through a pumped device: the
    // same engine and the same blocks, just not sent to a speaker.
    auto device = std::make_unique<audio::ManualDevice>();
    pumped_ = device.get();
    engine_ = std::make_unique<audio::AudioEngine>(std::move(device), config);
}

// -------------------------------------------------------------------------------------------
// Layout
// -------------------------------------------------------------------------------------------

scene::Vec2 App::Impl::screenPixels() const {
    if (window_)
        return window_->pixelSize();
    return {float(cl_.width), float(cl_.height)};
}

// The screen is the camera's 2 x half-height units high (the content's choice); its width
// follows the window's aspect ratio.
void App::Impl::updateLayout(bool notify) {
    const scene::Vec2 pixels = screenPixels();
    scene::Camera* camera = scene_->mainCamera();
    if (!camera || pixels.x <= 0 || pixels.y <= 0)
        return;
    const float aspect = pixels.x / pixels.y;
    const bool changed = pixels != lastPixels_ || std::fabs(camera->aspect() - aspect) > 1e-6f;
    if (!changed)
        return;
    lastPixels_ = pixels;
    camera->setAspect(aspect);
    const float height = 2.0f * camera->orthographicSize();
    if (notify)
        screenResized_.emit(scene::Vec2(height * aspect, height));
}

// The close button and Escape: the instrument's controller asks whether to exit (its exit
// dialog quits through platform().quit); a scene without one (the demo) ends at once.
void App::Impl::requestExit() {
    scene::SceneObject* camera = scene_ ? scene_->findRoot("Main Camera") : nullptr;
    Main* main = camera ? camera->getComponent<Main>() : nullptr;
    if (main && main->started())
        main->_on_ButtonExitGame_pressed();
    else
        quit_ = true;
}

void App::Impl::openSongFile(const std::string& path) {
    scene::SceneObject* camera = scene_ ? scene_->findRoot("Main Camera") : nullptr;
    if (Main* main = camera ? camera->getComponent<Main>() : nullptr)
        main->openSongFile(path);
}

bool App::Impl::awaitNetwork(int ms) {
    if (!http_ || http_->idle())
        return false;
    http_->poll(ms);
    return !http_->idle();
}

void App::Impl::dropFile(const std::string& path) {
    if (!window_) {
        openSongFile(path);
        return;
    }
    SDL_Event event{};
    event.type = SDL_DROPFILE;
    event.drop.file = SDL_strdup(path.c_str()); // freed where it is taken, as SDL's own are
    event.drop.windowID = SDL_GetWindowID(window_->window());
    if (SDL_PushEvent(&event) != 1)
        SDL_free(event.drop.file);
}

// -------------------------------------------------------------------------------------------
// Frames
// -------------------------------------------------------------------------------------------

// One frame, the same for a window and a headless run: input, time, the world's update, the
// drawing, the presentation. Only input, the clock, what "drawing" means and the pacing differ,
// and each is one step below.
bool App::Impl::frame() {
    if (!fatal_.empty())
        return false;
    if (!takeInput())
        return false;
    update(advanceClock());
    if (!draw())
        return false;
    present();
    return !quit_;
}

// The window's events, and the screen size they may have changed. A headless run's input
// comes from the script between frames.
bool App::Impl::takeInput() {
    if (!window_)
        return !quit_;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        auto result = input_.handle(event, *scene_, scene_->mainCamera(), window_->windowSize());
        if (result.quit)
            quit_ = true;
        if (result.closeRequested)
            requestExit();
        if (result.toggleFullscreen)
            window_->toggleFullscreen();
        // Some drivers drop every texture (a lost device, a suspended app on a phone): the
        // cache must not hand them out again.
        if (event.type == SDL_RENDER_TARGETS_RESET || event.type == SDL_RENDER_DEVICE_RESET)
            renderer_->clearCache();
        // A file dropped on the window opens in the tutorial; dropped text means nothing here.
        // Both carry a string the receiver frees.
        if (event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT) {
            if (event.type == SDL_DROPFILE && event.drop.file)
                openSongFile(event.drop.file);
            SDL_free(event.drop.file);
        }
        if (event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                              event.window.event == SDL_WINDOWEVENT_SHOWN ||
                                              event.window.event == SDL_WINDOWEVENT_RESTORED))
            renderer_->invalidate(); // the window's pixels may be gone
    }
    if (quit_)
        return false;
    updateLayout(true);
    return true;
}

// Seconds this frame covers: exactly 1/60 s headless, the real time since the last frame in a
// window. A headless run's frames follow each other faster than 60 a second: each first lets
// the sample loader's worker finish what it was given, as it would have at the window's pace,
// so that a script meets the instrument loaded as many frames in as a window does.
float App::Impl::advanceClock() {
    if (!window_) {
        audio::SampleLoader::shared().finishQueued();
        manualClock_.step();
        return manualClock_.deltaTime();
    }
    realClock_.beginFrame();
    return realClock_.deltaTime();
}

void App::Impl::update(float seconds) {
    // Finished requests complete first, so their routines resume in this frame's update.
    if (http_)
        http_->poll();
    scene_->update();
    engine_->update();
    // The output this loop mixes itself (headless, or a window without an audio device) covers
    // the same time as the frame.
    if (pumped_)
        pumped_->pumpSeconds(seconds);
    if (capture_)
        capture_->drain();
}

// A window draws the scene when something on it changed, and only then presents; a headless
// run only makes sure every picture on screen could be drawn, so a script meets a missing or
// broken picture at the frame that shows it.
bool App::Impl::draw() {
    if (window_) {
        drawn_ = scene_->needsRedraw() || renderer_->needsRedraw();
        return !drawn_ || drawTo(*renderer_);
    }
    scene_->buildDrawList(drawList_);
    return pictureCheck_->check(drawList_, fatal_);
}

void App::Impl::present() {
    if (!window_)
        return;
    if (drawn_) {
        bool whole = true;
        renderer_->takeChanged(changed_, whole);
        window_->present(whole ? nullptr : &changed_);
    }
    // The loop keeps its pace for routines and audio whether it drew or not: every frame is
    // topped up to 1/60 s. A present that waited for a 60 Hz display has filled it already; one
    // that did not wait (nothing presented, no vertical sync, or a renderer or virtual display
    // that reports it without keeping it, as SDL's software renderer does) would otherwise run
    // the loop, and the CPU, as fast as it can draw.
    const double elapsed = realClock_.now() - realClock_.timeSinceStart();
    if (elapsed < 1.0 / 60.0)
        SDL_Delay(Uint32((1.0 / 60.0 - elapsed) * 1000.0));
}

bool App::Impl::drawTo(desktop::SceneRenderer& renderer) {
    scene_->buildDrawList(drawList_);
    scene::Camera* camera = scene_->mainCamera();
    if (!camera) {
        static const scene::Camera none;
        drawList_.clear();
        return renderer.render(drawList_, none);
    }
    if (!renderer.render(drawList_, *camera)) {
        fatal_ = renderer.error();
        return false;
    }
    return true;
}

void App::Impl::key(const std::string& name, KeyAction action) {
    if (name == "F11" && window_) {
        if (action == KeyAction::Tap || action == KeyAction::Down)
            window_->toggleFullscreen();
        return;
    }
    if (action != KeyAction::Up)
        scene_->key(name, action == KeyAction::Repeat);
    if (action == KeyAction::Tap || action == KeyAction::Up)
        scene_->keyUp(name);
}

bool App::Impl::screenshot(const std::string& path, std::string& error) {
    if (window_) {
        renderer_->setWaitForPictures(true); // a screenshot shows every picture
        const bool drawn = drawTo(*renderer_);
        renderer_->setWaitForPictures(false);
        if (!drawn) {
            error = fatal_;
            return false;
        }
        const bool ok = desktop::Screenshot::saveRenderer(window_->renderer(), path, error);
        window_->present();
        return ok;
    }
    if (!offscreen_) {
        try {
            offscreen_ = std::make_unique<desktop::OffscreenTarget>(cl_.width, cl_.height);
        } catch (const std::exception& e) {
            error = e.what();
            return false;
        }
        offscreenRenderer_ =
            std::make_unique<desktop::SceneRenderer>(offscreen_->renderer(), *images_, fontPath());
        offscreenRenderer_->setWaitForPictures(true);
    }
    if (!drawTo(*offscreenRenderer_)) {
        error = fatal_;
        return false;
    }
    offscreen_->flush();
    return desktop::Screenshot::save(offscreen_->surface(), path, error);
}

// -------------------------------------------------------------------------------------------
// Run
// -------------------------------------------------------------------------------------------

int App::Impl::run() {
    std::vector<ScriptCommand> commands;
    if (!cl_.script.empty()) {
        try {
            commands = ScriptParser::parseFile(cl_.script);
        } catch (const std::exception& e) {
            std::cerr << "tonvale: " << e.what() << '\n';
            return 1;
        }
    } else if (cl_.headless) {
        std::cerr << "tonvale: --headless runs a script: give --script FILE\n";
        return 2;
    }

    std::string error;
    if (!start(error)) {
        std::cerr << "tonvale: " << error << '\n';
        return 1;
    }

    try {
        if (!cl_.script.empty()) {
            ScriptRunner runner(*this, std::cout);
            runner.run(commands, cl_.script);
            return 0;
        }
        while (frame()) {
        }
    } catch (const ScriptError& e) {
        std::cerr << "tonvale: " << e.what() << '\n';
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "tonvale: " << e.what() << '\n';
        return 1;
    }
    if (!fatal_.empty()) {
        std::cerr << "tonvale: " << fatal_ << '\n';
        return 1;
    }
    return 0;
}

} // namespace tonvale::app
