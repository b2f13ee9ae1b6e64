/*
 * Hands a finished effect back to the shared pool, if one is set.
 */
#include "song/BlastEffectStopAction.h"

#include "keyboard/ObjectPooler.h"
#include "song/SongNoteBuilder.h"

void BlastEffectStopAction::OnParticleSystemStopped() {
    if (ObjectPooler* pool = SongNoteBuilder::BlastEffectPooler)
        pool->Delete(gameObject());
}
