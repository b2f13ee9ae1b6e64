#include "ScriptRunner.h"

#include "AudioCapture.h"
#include "SceneInspector.h"
#include "ScriptError.h"
#include "ScriptHost.h"

#include "platform/scene/Scene.h"
#include "platform/scene/SceneError.h"

#include <chrono>
#include <ostream>

namespace tonvale::app {

namespace {

// Longer than the client's own total time-out, so a stuck request ends in its failure first.
constexpr std::chrono::seconds NETWORK_PATIENCE{60};
// Half a second of scene time: a routine that resumes after its request may spend a few frames
// before it asks for the next one.
constexpr int QUIET_FRAMES = 30;

using Kind = ScriptCommand::Kind;

// Thrown inside a command when the app stopped under it (not an error of the script).
struct Stopped {};

} // namespace

ScriptRunner::ScriptRunner(ScriptHost& host, std::ostream& out) : host_(host), out_(out) {}

void ScriptRunner::frame(const std::string& where) {
    if (host_.frame())
        return;
    std::string fatal = host_.fatalError();
    if (!fatal.empty())
        throw ScriptError(where + fatal);
    throw Stopped{};
}

void ScriptRunner::run(const std::vector<ScriptCommand>& commands, const std::string& source) {
    finished_ = true;
    for (const ScriptCommand& command : commands) {
        const std::string where = source + ":" + std::to_string(command.line) + ": ";
        try {
            execute(command, where);
        } catch (const Stopped&) {
            finished_ = false;
            return;
        } catch (const ScriptError&) {
            throw;
        } catch (const std::exception& e) {
            // A failed look-up (SceneError names the path) or a failure inside the app.
            throw ScriptError(where + e.what());
        }
        if (command.kind == Kind::Quit)
            return;
    }
}

void ScriptRunner::execute(const ScriptCommand& c, const std::string& where) {
    scene::Scene& scene = host_.scene();
    switch (c.kind) {
    case Kind::Tap: {
        scene::SceneObject& target = scene.find(c.path);
        if (!target.activeInHierarchy())
            throw ScriptError(where + "tap: '" + c.path + "' is not active");
        const scene::Vec2 centre = target.transformPoint(target.rect().center());
        scene.pointerDown(FIRST_POINTER, centre);
        frame(where);
        scene.pointerUp(FIRST_POINTER, centre);
        frame(where);
        break;
    }
    case Kind::Press: {
        const int pointer = c.finger == 0 ? FIRST_POINTER : SECOND_POINTER;
        if (down_[c.finger])
            throw ScriptError(where + "finger " + std::to_string(c.finger + 1) +
                              " is already down");
        down_[c.finger] = true;
        lastX_[c.finger] = c.x;
        lastY_[c.finger] = c.y;
        scene.pointerDown(pointer, {c.x, c.y});
        scene.processInput();
        break;
    }
    case Kind::Move: {
        const int pointer = c.finger == 0 ? FIRST_POINTER : SECOND_POINTER;
        if (!down_[c.finger])
            throw ScriptError(where + "finger " + std::to_string(c.finger + 1) + " is not down");
        lastX_[c.finger] = c.x;
        lastY_[c.finger] = c.y;
        scene.pointerMove(pointer, {c.x, c.y});
        scene.processInput();
        break;
    }
    case Kind::Release: {
        const int pointer = c.finger == 0 ? FIRST_POINTER : SECOND_POINTER;
        if (!down_[c.finger])
            throw ScriptError(where + "finger " + std::to_string(c.finger + 1) + " is not down");
        down_[c.finger] = false;
        scene.pointerUp(pointer, {lastX_[c.finger], lastY_[c.finger]});
        scene.processInput();
        break;
    }
    case Kind::Frames:
        for (int i = 0; i < c.count; ++i)
            frame(where);
        break;
    case Kind::Wait: {
        // A hair under the target, so 0.5 s at 60 frames a second is 30 frames, not 31.
        const double until = scene.time() + c.seconds - 1e-6;
        while (scene.time() < until)
            frame(where);
        break;
    }
    case Kind::WaitNetwork: {
        // Downloads finish in real time while headless frames take none: each frame here
        // first lets the network move on, however long the server takes, and the command
        // ends once the network has stayed quiet for QUIET_FRAMES frames.
        const auto deadline = std::chrono::steady_clock::now() + NETWORK_PATIENCE;
        for (int quiet = 0; quiet < QUIET_FRAMES;) {
            quiet = host_.awaitNetwork(20) ? 0 : quiet + 1;
            frame(where);
            if (std::chrono::steady_clock::now() > deadline)
                throw ScriptError(where + "downloads still in flight after " +
                                  std::to_string(NETWORK_PATIENCE.count()) + " s");
        }
        break;
    }
    case Kind::Key:
    case Kind::KeyDown:
    case Kind::KeyRepeat:
    case Kind::KeyUp: {
        using Action = ScriptHost::KeyAction;
        const Action action = c.kind == Kind::Key         ? Action::Tap
                              : c.kind == Kind::KeyDown   ? Action::Down
                              : c.kind == Kind::KeyRepeat ? Action::Repeat
                                                          : Action::Up;
        host_.key(c.text, action);
        scene.processInput();
        break;
    }
    case Kind::Type:
        scene.textInput(c.text);
        scene.processInput();
        break;
    case Kind::Screenshot: {
        std::string error;
        if (!host_.screenshot(c.path, error))
            throw ScriptError(where + error);
        break;
    }
    case Kind::CaptureStart: {
        AudioCapture* capture = host_.capture();
        if (!capture)
            throw ScriptError(where + "capture-start: this run has no audio output");
        capture->start();
        break;
    }
    case Kind::CaptureSave: {
        AudioCapture* capture = host_.capture();
        std::string error;
        if (!capture)
            throw ScriptError(where + "capture-save: this run has no audio output");
        if (!capture->save(c.path, error))
            throw ScriptError(where + error);
        break;
    }
    case Kind::Dump:
        out_ << SceneInspector::dump(scene.find(c.path)) << '\n' << std::flush;
        break;
    case Kind::DumpTree:
        out_ << SceneInspector::dumpTree(scene) << std::flush;
        break;
    case Kind::Expect: {
        const scene::SceneObject& object = scene.find(c.path);
        for (const auto& p : SceneInspector::properties(object)) {
            if (p.name != c.property)
                continue;
            if (!SceneInspector::matches(p.value, c.text, p.isText))
                throw ScriptError(where + "expected " + c.path + " " + c.property + " to be '" +
                                  c.text + "' but it is '" + p.value + "'");
            return;
        }
        throw ScriptError(where + "'" + c.path + "' has no property '" + c.property + "'");
    }
    case Kind::Drop:
        host_.dropFile(c.path);
        break;
    case Kind::Quit:
        break;
    }
}

} // namespace tonvale::app
