// SongNoteBuilder::SongNoteType: how one note of a song shows on its bar. Its circle marker sits
// on the bar's song circle (child 1) with the ring (marker child 0) growing around it, and its
// sub-rectangle on the bar's song sub-rectangle (child 2), sliding down onto the bar. Both come
// from the engine's pools and go back there; a blast marks a sub-rectangle that leaves.

#include "song/SongNoteBuilder.h"

#include "keyboard/Marimba.h"
#include "keyboard/MarimbaBar.h"
#include "keyboard/MarimbaKeyboard.h"
#include "keyboard/ObjectPooler.h"
#include "platform/scene/Image.h"
#include "platform/scene/ParticleEffect.h"
#include "platform/scene/SceneObject.h"

using tonvale::scene::Color;
using tonvale::scene::Image;
using tonvale::scene::SceneObject;
using Note = SongNoteBuilder::SongNoteType;

namespace {

MarimbaBar* barOf(int midi) {
    return Marimba::KeyboardObj ? Marimba::KeyboardObj->barOf(midi) : nullptr;
}

Image* imageOf(SceneObject* o) {
    return o ? o->getComponent<Image>() : nullptr;
}
SceneObject* childOf(SceneObject* o, int index) {
    return o && o->childCount() > index ? &o->child(index) : nullptr;
}

// The roll indicators show only where the roll is heard: rolls on, an instrument with a roll
// bank (marimba, xylophone), and a note long enough.
bool showsRoll(const Note& note) {
    return Marimba::IsEnableRoll && Marimba::Type <= 1 && note.isRoll;
}

// A blast starts where the sub-rectangle is, in its colour, drawn in front of the keyboard (the
// effect's object is a root of its own while it plays).
constexpr int BLAST_LAYERS_IN_FRONT = 2;

void fireBlastAt(const SceneObject& sub) {
    ObjectPooler* pool = SongNoteBuilder::BlastEffectPooler;
    if (!pool)
        return;
    SceneObject& blast = pool->GetPooledObject(nullptr);
    blast.setWorldPosition(sub.worldPosition());
    int front = BLAST_LAYERS_IN_FRONT;
    for (const SceneObject* o = &sub; o; o = o->parent()) {
        if (o->isRoot())
            front += o->sortOrder();
    }
    blast.setSortOrder(front);
    if (auto* effect = blast.getComponent<tonvale::scene::ParticleEffect>()) {
        const Image* image = sub.getComponent<Image>();
        effect->setStartColor(image ? image->color() : Color::white());
        effect->play();
    }
}

// Which note a queued marker belongs to (the markers carry nothing of their own).
const Note* noteOfMarker(const SceneObject& marker) {
    const SongNoteBuilder* builder = Marimba::SongNoteBuilderObj;
    if (!builder)
        return nullptr;
    for (const SongNoteBuilder::Chord& chord : builder->songNoteList) {
        for (const Note& note : chord) {
            if (note.objRef.get() == &marker)
                return &note;
        }
    }
    return nullptr;
}

} // namespace

void Note::appear() {
    MarimbaBar* bar = barOf(midi);
    if (!bar || !SongNoteBuilder::SongNotePooler1 || !SongNoteBuilder::SongNotePooler2)
        return;
    SceneObject& marker = SongNoteBuilder::SongNotePooler1->GetPooledObject(bar->SongCircle);
    objRef = &marker;
    marker.setAnchoredPosition({0.0f, 200.0f});
    enableRenderObjRef();

    SceneObject& sub = SongNoteBuilder::SongNotePooler2->GetPooledObject(bar->SongSubRect);
    subrectObjRef = &sub;
    sub.setAnchoredPosition({0.0f, 0.0f});

    const bool roll = showsRoll(*this);
    if (SceneObject* r = childOf(&marker, 1))
        r->setActive(roll);
    if (SceneObject* r = childOf(&sub, 0))
        r->setActive(roll);
    paint();

    if (!isRightHand && SongNoteBuilder::gamePlayMode == GamePlayMode::PLAY_MODE_RIGHT_ONLY)
        hidden();
    // A bar shows one circle marker at a time; later ones queue behind it.
    if (bar->SongCircle && bar->SongCircle->childCount() > 1)
        marker.setActive(false);
}

void Note::paint() {
    Color markerColor = SongNoteBuilder::COLOR_WHITE_WITH_ALPHA_140;
    Color subColor = Color{1.0f, 1.0f, 1.0f, 1.0f};
    if (isRightHand) {
        const bool accidental = Marimba::isBlackNote(midi);
        markerColor = accidental ? SongNoteBuilder::COLOR_PINK_WITH_ALPHA_140
                                 : SongNoteBuilder::COLOR_GREEN_WITH_ALPHA_140;
        subColor = accidental ? SongNoteBuilder::COLOR_PINK : Color{0.0f, 1.0f, 0.0f, 1.0f};
    }
    SceneObject* marker = objRef.get();
    for (SceneObject* o : {marker, childOf(marker, 0), childOf(marker, 1)}) {
        if (Image* image = imageOf(o))
            image->setColor(markerColor);
    }
    SceneObject* sub = subrectObjRef.get();
    for (SceneObject* o : {sub, childOf(sub, 0)}) {
        if (Image* image = imageOf(o))
            image->setColor(subColor);
    }
}

void Note::scale(float per) {
    if (per >= 1.0f) {
        disableRenderObjRef();
        per = 1.0f;
    }
    if (SceneObject* ring = childOf(objRef.get(), 0)) {
        const float s = per * 0.6f + 0.3f;
        ring->rectTransform().localScale = {s, s};
    }
    if (SceneObject* sub = subrectObjRef.get())
        sub->setAnchoredPosition({0.0f, per * -450.0f});
}

void Note::disappear() {
    SceneObject* marker = objRef.get();
    if (marker) {
        // The marker queued behind this one comes forward; in the right-hand-only mode a
        // left-hand marker stays hidden.
        SceneObject* container = marker->parent();
        if (container && container->childCount() > 1 && &container->child(0) == marker) {
            SceneObject& next = container->child(1);
            const Note* queued = noteOfMarker(next);
            if (SongNoteBuilder::gamePlayMode != GamePlayMode::PLAY_MODE_RIGHT_ONLY ||
                (queued && queued->isRightHand))
                next.setActive(true);
        }
        if (SongNoteBuilder::SongNotePooler1)
            SongNoteBuilder::SongNotePooler1->Delete(*marker);
    }
    if (SceneObject* sub = subrectObjRef.get()) {
        // Only a sub-rectangle on screen (a sub-rectangle view, and not hidden) bursts.
        if (sub->activeInHierarchy())
            fireBlastAt(*sub);
        if (SongNoteBuilder::SongNotePooler2)
            SongNoteBuilder::SongNotePooler2->Delete(*sub);
    }
    Marimba::DisableSongRectMiniMarimba(midi);
}

void Note::enableRenderObjRef() {
    SceneObject* marker = objRef.get();
    if (!marker)
        return;
    for (SceneObject* o : {marker, childOf(marker, 0), childOf(marker, 1)}) {
        if (Image* image = imageOf(o))
            image->setEnabled(true);
    }
}

void Note::disableRenderObjRef() {
    SceneObject* marker = objRef.get();
    if (!marker)
        return;
    for (SceneObject* o : {marker, childOf(marker, 0), childOf(marker, 1)}) {
        if (Image* image = imageOf(o))
            image->setEnabled(false);
    }
}

void Note::hidden() {
    if (SceneObject* marker = objRef.get())
        marker->setActive(false);
    if (SceneObject* sub = subrectObjRef.get())
        sub->setActive(false);
}

void Note::unhidden() {
    if (SceneObject* marker = objRef.get())
        marker->setActive(true);
    if (SceneObject* sub = subrectObjRef.get())
        sub->setActive(true);
}
