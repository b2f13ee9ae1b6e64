#pragma once
// RoutineScheduler: the scene's list of started routines (internal to the scene; behaviours use
// Behaviour::startRoutine()). Frames are destroyed only while suspended: stopping a running
// routine marks it, and it is destroyed when it next suspends.

#include "platform/scene/Routine.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tonvale::scene {

class Behaviour;
class Scene;

namespace detail {
struct RequestStateBase;

struct RoutineEntry {
    enum class Wait { None, Frame, Seconds, Request };
    std::uint64_t id = 0;
    Behaviour* owner = nullptr;
    Routine::Handle root;
    Routine::Handle leaf; // the innermost sub-routine, the one to resume
    Wait wait = Wait::None;
    std::uint64_t readyFrame = 0;
    double wakeTime = 0.0;
    std::shared_ptr<RequestStateBase> request;
    RoutineScheduler* scheduler = nullptr;
    bool running = false;
    bool stopped = false;
    bool finished = false;
};
} // namespace detail

class RoutineScheduler {
  public:
    explicit RoutineScheduler(Scene& scene) : scene_(scene) {}
    ~RoutineScheduler();

    RoutineHandle start(Behaviour& owner, Routine routine);
    void stop(const Behaviour& owner, RoutineHandle handle);
    void stopAll(const Behaviour& owner);
    bool isRunning(const Behaviour& owner, RoutineHandle handle) const;
    // Resumes the routines whose wait is over (step 5 of the frame).
    void resumeReady();
    // Number of routines not finished or stopped.
    std::size_t count() const;
    // Destroys every routine (the scene's destruction).
    void clear();

    Scene& scene() const { return scene_; }

  private:
    void run(detail::RoutineEntry& e);
    void finish(detail::RoutineEntry& e);
    void purge();

    Scene& scene_;
    std::vector<std::unique_ptr<detail::RoutineEntry>> entries_;
    std::uint64_t lastId_ = 0;
    int busy_ = 0;
};

} // namespace tonvale::scene
