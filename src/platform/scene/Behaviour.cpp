/*
 * Passes a behaviour's routine and clock calls on to its scene. Each routine call names this
 * behaviour as the owner, which ties the routine to its lifetime.
 */
#include "platform/scene/Behaviour.h"

#include "platform/scene/RoutineScheduler.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

namespace tonvale::scene {

// The object is tested first because the scene is reached through it. While the scene itself is
// being torn down, the scheduler is left alone.
Behaviour::~Behaviour() {
    // Routines may refer to this behaviour; none may outlive it.
    if (gameObjectOrNull() && !scene().tearingDown())
        scene().routines().stopAll(*this);
}

RoutineHandle Behaviour::startRoutine(Routine routine) {
    return scene().routines().start(*this, std::move(routine));
}

void Behaviour::stopRoutine(RoutineHandle handle) {
    scene().routines().stop(*this, handle);
}

void Behaviour::stopAllRoutines() {
    scene().routines().stopAll(*this);
}

bool Behaviour::isRoutineRunning(RoutineHandle handle) const {
    return scene().routines().isRunning(*this, handle);
}

float Behaviour::deltaTime() const {
    return scene().deltaTime();
}

double Behaviour::time() const {
    return scene().time();
}

} // namespace tonvale::scene
