#include "content/KeyboardContent.h"

#include "content/ContentKit.h"
#include "keyboard/MarimbaBar.h"
#include "keyboard/MiniMarimbaBar.h"
#include "keyboard/RaycastTarget.h"
#include "keyboard/VoiceComponent.h"
#include "platform/scene/Animator.h"

#include <algorithm>

namespace tonvale::content {

using scene::AnimationClip;
using scene::Animator;

namespace {

AnimationClip normalState() {
    AnimationClip clip;
    clip.duration = 0.0f;
    clip.scale = {{0.0f, {0.25f, 1.0f}}};
    return clip;
}

// A quick dip of the bar picture under the mallet; the picture is drawn 4 bar widths wide and
// scaled to a quarter, so the scale keys carry that quarter.
AnimationClip tapState() {
    AnimationClip clip;
    clip.duration = 0.08f;
    clip.scale = {{0.0f, {0.25f * 0.97f, 0.985f}}, {0.08f, {0.25f, 1.0f}}};
    return clip;
}

AnimationClip malletSwing() {
    AnimationClip clip;
    clip.duration = 0.4f;
    // A short backswing, so that over the first bar the mallet stays clear of the screen edge.
    clip.rotation = {{0.0f, 10.0f}, {0.07f, -12.0f}, {0.2f, 0.0f}, {0.4f, 0.0f}};
    clip.alpha = {{0.0f, 1.0f}, {0.25f, 1.0f}, {0.4f, 0.0f}};
    return clip;
}

} // namespace

void TapGlowFollower::tick(float dt) {
    SceneObject& glow = gameObject();
    SceneObject* pictureObject = glow.parent();
    Animator* animator = pictureObject ? pictureObject->getComponent<Animator>() : nullptr;
    const bool tapping = animator && animator->currentState() == "TapState";
    if (tapping && (!wasTapping_ || animator->normalizedTime() < 0.01f))
        age_ = 0.0f;
    wasTapping_ = tapping;
    if (!tapping) {
        glow.setAlpha(0.0f);
        return;
    }
    age_ += dt;
    // Full light within 0.04 s, down to 45 % by 0.35 s, then held while the bar sounds.
    float a;
    if (age_ < 0.04f) {
        a = age_ / 0.04f;
    } else if (age_ < 0.35f) {
        a = 1.0f - 0.55f * (age_ - 0.04f) / 0.31f;
    } else {
        a = 0.45f;
    }
    glow.setAlpha(std::clamp(a, 0.0f, 1.0f));
}

SceneObject& addMarimbaBar(SceneObject& parent, std::string name) {
    SceneObject& bar = place(parent, std::move(name), {0, 0}, {0, 0}, {0, 0}, {120, 600});
    bar.addComponent<RaycastTarget>();
    bar.addComponent<MarimbaBar>();
    for (int i = 0; i < 4; ++i)
        bar.addComponent<VoiceComponent>();

    // 0: the picture, four bar widths wide at a quarter scale, centred on the bar.
    SceneObject& pic = place(bar, "Picture", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {480, 600});
    pic.rectTransform().localScale = {0.25f, 1.0f};
    picture(pic, "art/bar_wood");
    auto& animator = pic.addComponent<Animator>();
    animator.addState("NormalState", normalState());
    animator.addState("TapState", tapState());
    animator.setDefaultState("NormalState");
    {
        SceneObject& support = stretched(pic, "SupportRect");
        picture(support, "art/support_rect", Color{1.0f, 1.0f, 1.0f, 0.9f});
        support.setActive(false);
        SceneObject& song = stretched(pic, "SongRect");
        picture(song, "art/song_rect");
        song.setActive(false);
        // The roll marker near the bar's top, drawn back at full width.
        SceneObject& roll =
            place(song, "RollMarker", {0.5f, 1.0f}, {0.5f, 1.0f}, {0, -16}, {320, 80});
        picture(roll, "art/roll_marker");
        roll.setActive(false);
        SceneObject& glow = stretched(pic, "TapGlow");
        picture(glow, "art/tap_glow");
        glow.setAlpha(0.0f);
        glow.addComponent<TapGlowFollower>();
    }

    // 1: song circle, holding the circle markers (placed 200 above the bar's foot).
    SceneObject& circle = place(bar, "SongCircle", {0.5f, 0}, {0.5f, 0}, {0, 0}, {120, 0});
    (void)circle;
    // 2: song sub-rectangle on the keyboard's common baseline, reaching up to the line where
    // the two rows meet: the falling notes start at its top; hidden in the circle view.
    SceneObject& subRect = place(bar, "SongSubRect", {0.5f, 0}, {0.5f, 0}, {0, 0}, {120, 600});
    subRect.setActive(false);
    // 3: the label near the end where the two rows meet, on a dark badge that reads on every
    // instrument's colour.
    SceneObject& text = place(bar, "Label", {0.5f, 1.0f}, {0.5f, 0.5f}, {0, -120}, {104, 56});
    picture(text, "art/button", Color{0.08f, 0.06f, 0.05f, 0.55f});
    label(text, "", 30, scene::TextAlignment::MiddleCenter, TEXT_LIGHT);
    return bar;
}

SceneObject& addMiniMarimbaBar(SceneObject& parent, std::string name) {
    SceneObject& bar = place(parent, std::move(name), {0, 0}, {0, 0}, {0, 0}, {16, 80});
    picture(bar, "art/mini_bar");
    bar.addComponent<MiniMarimbaBar>();
    SceneObject& highlight = stretched(bar, "Highlight");
    picture(highlight, "art/mini_highlight");
    highlight.setActive(false);
    return bar;
}

SceneObject& addMalletTemplate(SceneObject& parent) {
    // Anchored at the bar's foot; the controller's (-80, -60) puts the stick's end left of and
    // below it, so the swung head meets the middle of the bar.
    SceneObject& mallet = place(parent, "Mallet", {0.5f, 0.0f}, {0.5f, 0.03f}, {0, 0}, {70, 420});
    picture(mallet, "art/mallet");
    auto& animator = mallet.addComponent<Animator>();
    animator.addState("Swing", malletSwing());
    animator.setDefaultState("Swing");
    return mallet;
}

} // namespace tonvale::content
