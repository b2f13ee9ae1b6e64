#pragma once
// BlastEffectStopAction: carried by each blast effect. When the effect's burst has finished, the
// effect goes back to the song engine's blast pool, so blasts are reused, never piled up. Main
// thread only.

#include "platform/scene/Behaviour.h"

class BlastEffectStopAction : public tonvale::scene::Behaviour {
  public:
    BlastEffectStopAction() = default;
    BlastEffectStopAction(const BlastEffectStopAction& other) = default;

    // The particle effect on the same object finished (its finished notification).
    void OnParticleSystemStopped();
};
