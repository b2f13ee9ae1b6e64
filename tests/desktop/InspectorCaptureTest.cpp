// What scripts see of the scene (dump, expect) and hear of the output (capture).
#include "AudioCapture.h"
#include "SceneInspector.h"

#include "platform/audio/AudioEngine.h"
#include "platform/audio/ManualDevice.h"
#include "platform/audio/Sample.h"
#include "platform/scene/Dropdown.h"
#include "platform/scene/Image.h"
#include "platform/scene/InputField.h"
#include "platform/scene/ManualClock.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Text.h"
#include "platform/scene/Toggle.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>

using namespace tonvale;
using app::SceneInspector;

namespace {

std::string property(const scene::SceneObject& o, const std::string& name) {
    for (const auto& p : SceneInspector::properties(o))
        if (p.name == name)
            return p.value;
    return "<none>";
}

} // namespace

TEST(SceneInspector, ValuesMatchWithTolerancesOnlyWhereTheyAreNumbers) {
    struct Case {
        const char* actual;
        const char* expected;
        bool isText;
        bool matches;
    };
    // Numbers may differ slightly: 10 against 10.0004 passes and 10.02 does not, while 1000
    // against 1000.5 passes because the allowance grows with the value. Lists are compared number
    // by number and must be equally long; brackets and commas around the expected numbers do not
    // count.
    const Case cases[] = {
        {"10", "10", false, true},
        {"10", "10.0004", false, true},
        {"10", "10.02", false, false},
        {"1000", "1000.5", false, true}, // relative above 1
        {"1 0.55 0.1 1", "1 0.55 0.1 1", false, true},
        {"1 0.55 0.1 1", "(1, 0.5501, 0.1, 1)", false, true},
        {"1 0.55 0.1 1", "1 0.55 0.1", false, false},
        {"1 0.55 0.1 1", "1 0.65 0.1 1", false, false},
        {"true", "true", false, true},
        {"true", "1", false, false},
        {"-0.5", "-.5", false, true},
        {"Tapped 1", "Tapped 1", true, true},
        {"Tapped 1", "Tapped 1.0001", true, false}, // labels compare exactly
        {"Song 1", "Song 01", true, false},
        {"", "", true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SceneInspector::matches(c.actual, c.expected, c.isText), c.matches)
            << c.actual << " ~ " << c.expected;
}

// Checks that pathOf() and tryFind() undo each other for the whole tree, including names that are
// repeated, empty or contain path syntax.
TEST(SceneInspector, PathsFindTheirObjectAgainEvenWithRepeatedNames) {
    scene::ManualClock clock;
    scene::Scene scene(clock);
    scene::SceneObject& root = scene.createRoot("UICanvas");
    root.addChild("Row");
    scene::SceneObject& second = root.addChild("Row"); // same name as its elder sibling
    second.addChild("Label");
    root.addChild("a/b"); // a name the path syntax cannot carry
    root.addChild("#3");  // nor this
    root.addChild("");

    // A std::function, captured by reference, lets the lambda call itself for each child.
    std::function<void(const scene::SceneObject&)> check = [&](const scene::SceneObject& o) {
        std::string path = SceneInspector::pathOf(o);
        // Addresses are compared, so landing on a sibling of the same name counts as a failure.
        EXPECT_EQ(scene.tryFind(path), &o) << path;
        for (int i = 0; i < o.childCount(); ++i)
            check(o.child(i));
    };
    check(root);
    // The second "Row" is child 1 of the canvas, counted from zero, so it is written "#1". The
    // first keeps its plain name, since a search by name finds it.
    EXPECT_EQ(SceneInspector::pathOf(second.child(0)), "UICanvas/#1/Label");
    EXPECT_EQ(SceneInspector::pathOf(root.child(0)), "UICanvas/Row");

    std::string tree = SceneInspector::dumpTree(scene);
    // Parents come before their children, siblings in child order, and each line uses the same
    // path form as pathOf().
    EXPECT_NE(
        tree.find(
            "UICanvas active\nUICanvas/Row active\nUICanvas/#1 active\nUICanvas/#1/Label active\n"),
        std::string::npos)
        << tree;
}

TEST(SceneInspector, WidgetsReportTheirValues) {
    scene::ManualClock clock;
    scene::Scene scene(clock);
    scene::SceneObject& root = scene.createRoot("Root");
    root.setSize({100, 50});
    root.setAnchoredPosition({10, 20});
    root.rectTransform().rotation = 90;

    scene::SceneObject& toggle = root.addChild("Toggle");
    toggle.addComponent<scene::Toggle>(true).setInteractable(false);
    scene::SceneObject& caption = toggle.addChild("Caption");
    caption.addComponent<scene::Text>("Roll \"on\"", 18.0f);

    scene::SceneObject& menu = root.addChild("Menu");
    menu.addComponent<scene::Dropdown>().setOptions({"Off", "Hall", "Cave"});
    // Options count from zero, so 2 selects "Cave", the last of the three.
    menu.getComponent<scene::Dropdown>()->setValue(2);

    scene::SceneObject& field = root.addChild("Search");
    field.addComponent<scene::InputField>().setText("bach");
    field.setActive(false);

    // Turned by 90 degrees, the 100 by 50 rectangle covers 50 by 100. Centred on x = 10, its left
    // edge is at 10 - 25 = -15.
    EXPECT_EQ(property(root, "x"), "-15") << "a turned rectangle's bounding box";
    EXPECT_EQ(property(root, "width"), "50");
    EXPECT_EQ(property(root, "rotation"), "90");
    EXPECT_EQ(property(toggle, "value"), "true");
    EXPECT_EQ(property(toggle, "interactable"), "false");
    EXPECT_EQ(property(toggle, "text"), "Roll \"on\"") << "a widget's caption below it";
    EXPECT_EQ(property(menu, "value"), "2");
    EXPECT_EQ(property(menu, "option"), "Cave");
    EXPECT_EQ(property(field, "text"), "bach");
    EXPECT_EQ(property(field, "active"), "false");
    EXPECT_EQ(property(field, "activeSelf"), "false");
    // Only direct children count: Toggle, Menu and Search, but not the Caption below Toggle.
    EXPECT_EQ(property(root, "childCount"), "3");
    EXPECT_EQ(property(root, "color"), "<none>");

    // In the one-line dump, quotes inside a text are escaped with a backslash, so the end of the
    // value can still be found.
    std::string line = SceneInspector::dump(caption);
    EXPECT_NE(line.find("Root/Toggle/Caption name=\"Caption\""), std::string::npos) << line;
    EXPECT_NE(line.find("text=\"Roll \\\"on\\\"\" fontSize=18 color=(1 1 1 1)"), std::string::npos)
        << line;
}

TEST(AudioCapture, TakesExactlyWhatTheEngineRendered) {
    auto device = std::make_unique<audio::ManualDevice>(48000, 256);
    // The reference is taken before the pointer moves into the engine. The device object itself
    // stays where it is, so the test can go on pumping it while the engine owns it.
    audio::ManualDevice& pump = *device;
    audio::AudioEngine engine(std::move(device));
    std::vector<float> tone(4800);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * float(std::sin(0.05 * double(i)));
    auto voice = engine.createVoice();
    voice->setSample(audio::Sample::fromFloats("tone", tone, 1, 48000));

    app::AudioCapture capture(engine);
    pump.pumpSeconds(0.01); // before the take: not in it
    capture.start();
    voice->play();
    engine.update();
    std::vector<float> rendered;
    for (int frame = 0; frame < 6; ++frame) {
        auto block = pump.pumpSeconds(1.0 / 60.0);
        rendered.insert(rendered.end(), block.begin(), block.end());
        // Draining once per frame empties the ring before it can fill up, as the next test lets it
        // do.
        capture.drain();
    }
    // At 48000 Hz a sixtieth of a second is 800 frames of two channels, so six give 9600 samples.
    // 800 is not a multiple of the 256-frame block.
    EXPECT_EQ(rendered.size(), 6u * 800u * 2u);
    float peak = 0;
    for (float v : rendered)
        peak = std::max(peak, std::fabs(v));
    // Without this check a silent engine would pass, since two silent buffers are equal too.
    EXPECT_GT(peak, 0.1f) << "the tone is in the take";

    TempFolder dir;
    std::string error;
    ASSERT_TRUE(capture.save(dir / "take.wav", error)) << error;
    EXPECT_EQ(capture.take(), rendered); // the last, part-filled block arrives with the save
    std::ifstream in(dir / "take.wav", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A 44-byte WAV header and two bytes per sample: 44 + 9600 * 2 = 19244 bytes.
    ASSERT_EQ(bytes.size(), 44u + rendered.size() * 2u);
    // The 16-bit samples are the rendered floats, rounded.
    for (std::size_t i = 0; i < rendered.size(); i += 97) {
        // Samples are stored low byte first. The unsigned char casts stop a byte above 127 from
        // being sign-extended into the other half, and the final int16_t brings back the sign:
        // bytes 00 40 give 16384, about 0.5. The odd step of 97 visits both channels.
        int16_t s = int16_t(uint16_t((unsigned char)bytes[44 + 2 * i]) |
                            uint16_t((unsigned char)bytes[45 + 2 * i]) << 8);
        // The tolerance is just over one 16-bit step of 1/32767, enough for the rounding.
        EXPECT_NEAR(s / 32767.0, rendered[i], 1.0 / 32000) << i;
    }
    // A successful save ends the take, so saving again without a new start() fails.
    EXPECT_FALSE(capture.active());
    EXPECT_FALSE(capture.save(dir / "again.wav", error)) << "one save per take";
}

TEST(AudioCapture, OutputThatFindsTheRingFullIsReportedLost) {
    audio::AudioEngine engine(std::make_unique<audio::ManualDevice>(48000, 256));
    // The cast is valid because the engine was built with a ManualDevice on the line above.
    auto& pump = static_cast<audio::ManualDevice&>(engine.device());
    app::AudioCapture capture(engine, /*ringSeconds=*/0.05);
    capture.start();
    // 0.2 s is 9600 frames, but a ring of 0.05 s holds about 2400.
    pump.pumpSeconds(0.2); // four times the ring, no drain in between
    TempFolder dir;
    std::string error;
    // A take with gaps is refused outright: save() explains the loss in the error and leaves no
    // file behind.
    EXPECT_FALSE(capture.save(dir / "take.wav", error));
    EXPECT_NE(error.find("lost"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(dir / "take.wav"));
}
