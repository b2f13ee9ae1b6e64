#pragma once
// Behaviour: the base of the system's own classes attached to scene objects. The scene calls
// start() once before the first update() of an active behaviour, then update() every frame while
// it is active and enabled, onEnable()/onDisable() when that changes, and onPointerEnter/Exit()
// as fingers enter and leave its object or any of its descendants.

#include "platform/scene/Component.h"
#include "platform/scene/PointerEvent.h"
#include "platform/scene/Routine.h"

namespace tonvale::scene {

class Behaviour : public Component {
  public:
    ~Behaviour() override;

    virtual void start() {}
    virtual void update() {}
    virtual void onPointerEnter(const PointerEvent& e) {}
    virtual void onPointerExit(const PointerEvent& e) {}

    // Starts a routine owned by this behaviour: it runs at once up to its first wait. Needs the
    // object to be active in the hierarchy; otherwise the routine is dropped unstarted and the
    // handle is invalid.
    RoutineHandle startRoutine(Routine routine);
    // Stops one routine of this behaviour; unknown or finished handles are ignored.
    void stopRoutine(RoutineHandle handle);
    // Stops every routine of this behaviour.
    void stopAllRoutines();
    // True while the routine has not finished or been stopped.
    bool isRoutineRunning(RoutineHandle handle) const;

    // The frame's delta time (s) and time since start (s) of the scene's clock.
    float deltaTime() const;
    double time() const;

    bool started() const { return started_; }

  protected:
    Behaviour() { addTrait(BEHAVIOUR); }
    Behaviour(const Behaviour& other) : Component(other) {}

  private:
    friend class Scene;
    bool started_ = false;
};

} // namespace tonvale::scene
