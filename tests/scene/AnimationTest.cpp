// Named animation states and one-shot particle bursts.

#include "SceneFixture.h"

#include "platform/scene/Animator.h"
#include "platform/scene/ParticleEffect.h"
#include "platform/scene/SceneError.h"

namespace tonvale::scene::test {
namespace {

// Drives an Animator and a ParticleEffect frame by frame and checks what they leave on the scene's
// objects. The fixture builds one bar with a resting state and a half-second tap state, and the
// tests then switch states, advance time and read back scale, colour, picture and position. Sixty
// frames make a second, so the frame counts are chosen to land on a key, on an end or just past
// it. The particle test uses its own root and counts the finish notifications.
struct AnimationTest : SceneTest {
    SceneObject* bar = nullptr;
    Animator* anim = nullptr;
    void SetUp() override {
        SceneObject& canvas = scene.createRoot("Canvas");
        bar = &box(canvas, "Bar", {10, 20}, {120, 600});
        bar->getComponent<Image>()->setImageKey("art/bar_wood");
        anim = &bar->addComponent<Animator>();
        AnimationClip normal; // holds the bar at rest
        normal.duration = 0.0f;
        normal.scale = {{0.0f, {1, 1}}};
        normal.color = {{0.0f, Color::white()}};
        AnimationClip tap;
        tap.duration = 0.5f;
        // Shrinks to 0.9 at the midpoint and returns, so the middle and the end can be told apart.
        tap.scale = {{0.0f, {1, 1}}, {0.25f, {0.9f, 0.9f}}, {0.5f, {1, 1}}};
        tap.color = {{0.0f, Color::white()}, {0.5f, {0.5f, 0.5f, 0.5f, 1}}};
        // Picture names cannot be blended, so the key switches at 0.25 s.
        tap.imageKey = {{0.0f, "art/bar_wood"}, {0.25f, "art/bar_metal"}};
        // Added to the bar's own position, not a replacement for it: y 20 becomes 15 halfway and
        // 10 at the end.
        tap.positionOffset = {{0.0f, {0, 0}}, {0.5f, {0, -10}}};
        anim->addState("NormalState", normal);
        anim->addState("TapState", tap);
    }
};

TEST_F(AnimationTest, StatesAnimateScaleColourPictureAndOffset) {
    EXPECT_EQ(anim->currentState(), "NormalState"); // the first state plays on enable
    anim->play("TapState");
    frame(15); // 0.25 s
    EXPECT_NEAR(anim->normalizedTime(), 0.5f, 1e-4f);
    EXPECT_NEAR(bar->rectTransform().localScale.x, 0.9f, 1e-4f);
    // Halfway between 1 and 0.5.
    EXPECT_NEAR(bar->getComponent<Image>()->color().r, 0.75f, 1e-4f);
    EXPECT_EQ(bar->getComponent<Image>()->imageKey(), "art/bar_metal");
    EXPECT_NEAR(bar->anchoredPosition().y, 15.0f, 1e-3f);
    // playing the running state again does not restart it
    anim->play("TapState");
    EXPECT_NEAR(anim->normalizedTime(), 0.5f, 1e-4f);
    // 45 frames make 0.75 s, past the 0.5 s clip, which then holds its last values.
    frame(30);
    EXPECT_TRUE(anim->isFinished());
    EXPECT_NEAR(bar->anchoredPosition().y, 10.0f, 1e-3f);
    EXPECT_NEAR(bar->rectTransform().localScale.x, 1.0f, 1e-4f);

    // code that moves the object meanwhile moves the base of the offset
    anim->play("TapState", 0.0f);
    // With 100 as the new base, the final offset of -10 gives 90.
    bar->setAnchoredPosition({10, 100});
    frame(30);
    EXPECT_NEAR(bar->anchoredPosition().y, 90.0f, 1e-3f);

    EXPECT_THROW(anim->play("Missing"), SceneError);
}

TEST_F(AnimationTest, EndingChainsToTheNextStateAndShowingRestarts) {
    AnimationClip flash;
    flash.duration = 0.1f;
    flash.nextState = "NormalState";
    anim->addState("Flash", flash);
    anim->play("Flash");
    // The clip lasts six frames, so the seventh is past its end.
    frame(7);
    EXPECT_EQ(anim->currentState(), "NormalState");

    anim->play("TapState");
    // Only 5/60 s into the tap, so the return to "NormalState" below comes from hiding and
    // showing, not from the clip ending.
    frame(5);
    bar->setActive(false);
    bar->setActive(true);
    EXPECT_EQ(anim->currentState(), "NormalState");
    EXPECT_FLOAT_EQ(anim->normalizedTime(), 1.0f); // a zero-length state is at its end
}

TEST_F(AnimationTest, ParticleBurstFinishesOnceWithItsStartColour) {
    SceneObject& fx = scene.createRoot("Blast");
    auto& effect = fx.addComponent<ParticleEffect>();
    effect.count = 12;
    // Thirty frames: the burst is still running after 10 and over after the 20 that follow.
    effect.lifetime = 0.5f;
    int finished = 0;
    effect.onFinished.connect([&] { ++finished; });
    effect.setStartColor({1, 0.5f, 0, 1});
    effect.play();
    EXPECT_TRUE(effect.isPlaying());
    frame(10);
    DrawList list;
    scene.buildDrawList(list);
    ASSERT_EQ(list.size(), 13u); // the bar, then the effect's 12 particles
    for (std::size_t i = 1; i < list.size(); ++i) {
        EXPECT_EQ(list[i].color.r, 1.0f);
        EXPECT_EQ(list[i].color.g, 0.5f);
        EXPECT_LT(list[i].color.a, 1.0f); // fading
        EXPECT_EQ(*list[i].imageKey, "art/particle");
    }
    frame(20);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(effect.isPlaying());
    frame(5);
    EXPECT_EQ(finished, 1);

    // hiding clears a running burst without the notification; stop() notifies
    effect.play();
    fx.setActive(false);
    fx.setActive(true);
    EXPECT_EQ(effect.aliveCount(), 0);
    effect.play();
    effect.stop();
    effect.stop();
    // Only the first stop() adds to the count; neither the hidden burst nor the second stop()
    // does.
    EXPECT_EQ(finished, 2);
}

} // namespace
} // namespace tonvale::scene::test
