#pragma once
// ScriptRunner: executes parsed script commands against a ScriptHost.
//
// Pointer commands (press/move/release, press2/...) go to the scene at once, between frames,
// as real touches do; their positions are world coordinates in layout units. tap PATH presses
// at the centre of the object's rectangle, runs one frame, releases, and runs one more frame.
// wait runs frames until the scene's clock has advanced by the given seconds.

#include "ScriptCommand.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace tonvale::app {

class ScriptHost;

class ScriptRunner {
  public:
    // Pointer ids of the two script fingers.
    static constexpr int FIRST_POINTER = 0;
    static constexpr int SECOND_POINTER = 1;

    // dump and dump-tree write to `out`.
    ScriptRunner(ScriptHost& host, std::ostream& out);

    // Runs the commands in order up to the end or quit. Throws ScriptError naming `source`, the
    // line and the reason when a command fails (a missing object, an expect that does not hold,
    // a screenshot that cannot be written, the app stopping under it).
    void run(const std::vector<ScriptCommand>& commands, const std::string& source);

    // False once the app stopped under the script (a closed window): the script ended early.
    bool finished() const { return finished_; }

  private:
    void execute(const ScriptCommand& command, const std::string& where);
    void frame(const std::string& where);

    ScriptHost& host_;
    std::ostream& out_;
    bool down_[2] = {false, false};
    float lastX_[2] = {0, 0};
    float lastY_[2] = {0, 0};
    bool finished_ = true;
    bool stopped_ = false;
};

} // namespace tonvale::app
