// The reverb as a component of a scene object: in the engine's output chain exactly while it is
// enabled on an active object, at its place among the other filters, and copied with its object.

#include "../keyboard/KeyboardRig.h"

#include "platform/audio/AudioTap.h"
#include "platform/audio/ReverbFilter.h"
#include "recording/ReverbFilterComponent.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using tonvale::audio::AudioFilter;
using tonvale::audio::AudioTap;

class ReverbFilterComponentTest : public ::testing::Test {
  protected:
    tonvale::test::KeyboardRig rig;
    tonvale::scene::SceneObject& listener = rig.scene->createRoot("Listener");

    std::vector<AudioFilter*> chain() const {
        std::vector<AudioFilter*> out;
        for (const auto& f : rig.engine->filters())
            out.push_back(f.get());
        return out;
    }
};

TEST_F(ReverbFilterComponentTest, InTheChainWhileEnabledOnAnActiveObject) {
    auto& reverb = listener.addComponent<ReverbFilterComponent>();
    EXPECT_EQ(chain(), std::vector<AudioFilter*>{&reverb.filter()});
    // A tap attached after the reverb comes after it: it hears the reverb.
    auto tap = std::make_shared<AudioTap>([](std::span<const float>, int) {});
    rig.engine->attachFilter(tap);
    EXPECT_EQ(chain(), (std::vector<AudioFilter*>{&reverb.filter(), tap.get()}));

    listener.setActive(false);
    EXPECT_EQ(chain(), std::vector<AudioFilter*>{tap.get()});
    listener.setActive(true);
    EXPECT_EQ(chain(), (std::vector<AudioFilter*>{tap.get(), &reverb.filter()}));

    reverb.setEnabled(false);
    EXPECT_FALSE(reverb.attached());
    reverb.setEnabled(true);
    listener.removeComponent(reverb);
    EXPECT_EQ(chain(), std::vector<AudioFilter*>{tap.get()});
    rig.frame();
    EXPECT_TRUE(listener.getComponents<ReverbFilterComponent>().empty());
}

TEST_F(ReverbFilterComponentTest, ACloneHasAFilterOfItsOwnWithTheSameSettings) {
    auto& reverb = listener.addComponent<ReverbFilterComponent>();
    reverb.filter().setPreset(11);
    tonvale::scene::SceneObject& copy = listener.clone(nullptr);
    auto& copied = copy.requireComponent<ReverbFilterComponent>();
    EXPECT_NE(&copied.filter(), &reverb.filter());
    EXPECT_EQ(copied.filter().preset(), 11);
    EXPECT_EQ(copied.filter().settings(), reverb.filter().settings());
    EXPECT_EQ(chain(), (std::vector<AudioFilter*>{&reverb.filter(), &copied.filter()}));

    copy.destroy();
    EXPECT_EQ(chain(), std::vector<AudioFilter*>{&reverb.filter()});
}

} // namespace
