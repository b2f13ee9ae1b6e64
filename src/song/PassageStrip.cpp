#include "song/PassageStrip.h"

#include "keyboard/Marimba.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Text.h"
#include "shell/Main.h"
#include "song/SongNoteBuilder.h"

#include <algorithm>
#include <cmath>

namespace {

using tonvale::scene::SceneObject;

// Writes only what changed: an idle frame of a waiting song then changes nothing on screen.
void setSpan(SceneObject* o, float from, float to) {
    if (!o)
        return;
    tonvale::scene::RectTransform& rt = o->rectTransform();
    if (rt.anchorMin.x != from)
        rt.anchorMin.x = from;
    if (rt.anchorMax.x != to)
        rt.anchorMax.x = to;
}

void setActive(SceneObject* o, bool active) {
    if (o && o->activeSelf() != active)
        o->setActive(active);
}

bool songPlays() {
    const Main* main = Marimba::MainObj;
    return main && Marimba::SongNoteBuilderObj &&
           (main->gameState == Main::TUTORIAL_PLAY || main->gameState == Main::TUTORIAL_RECORD);
}

} // namespace

void PassageStrip::show(bool shown) {
    if (shown == shown_)
        return;
    shown_ = shown;
    for (SceneObject* o : {track, played, buttonLoop})
        setActive(o, shown);
    if (!shown) {
        setActive(passage, false);
        setActive(markerA, false);
        setActive(markerB, false);
    }
}

void PassageStrip::update() {
    // The strip spans the screen, whose width the controller takes from the camera; on narrow
    // screens the scene scales the strip down with the controls along the top, and the strip
    // then counts as wider by as much.
    if (const Main* main = Marimba::MainObj) {
        const tonvale::scene::Vec2 size = gameObject().size();
        const float scale = gameObject().rectTransform().localScale.x;
        const float width = scale > 0.0f ? main->ScreenWidth / scale : main->ScreenWidth;
        if (main->ScreenWidth > 0.0f && std::fabs(size.x - width) > 0.01f)
            gameObject().setSize({width, size.y});
    }
    const bool plays = songPlays();
    show(plays);
    if (!plays)
        return;
    const SongNoteBuilder& builder = *Marimba::SongNoteBuilderObj;
    // Positions along the strip are chord times over the last chord's: a chord sits at the
    // present when it is due at the bars.
    const float length = builder.songEndTime();
    auto along = [length](float t) {
        return length > 0.0f ? std::clamp(t / length, 0.0f, 1.0f) : (t >= 0.0f ? 1.0f : 0.0f);
    };
    setSpan(played, 0.0f, along(builder.builderTimer - SongNoteBuilder::TIME_TO_ACTIVE));

    const float a = builder.loopStart ? along(*builder.loopStart) : 0.0f;
    const float b = builder.loopEnd ? along(*builder.loopEnd) : a;
    setActive(markerA, builder.loopStart.has_value());
    setActive(markerB, builder.loopEnd.has_value());
    setActive(passage, builder.loopEnd.has_value());
    setSpan(markerA, a, a);
    setSpan(markerB, b, b);
    setSpan(passage, a, b);

    const char* caption = builder.loopEnd     ? LABEL_CLEAR
                          : builder.loopStart ? LABEL_SET_B
                                              : LABEL_SET_A;
    if (buttonLabel && buttonLabel->text() != caption)
        buttonLabel->setText(caption);
}

void PassageStrip::_on_ButtonLoop_pressed() {
    if (SongNoteBuilder* builder = Marimba::SongNoteBuilderObj)
        builder->markLoopPoint();
    // The caption follows at once, not a frame later.
    update();
}
