// Widgets: toggle groups, slider and scroll bar values and visuals, input field, drop-down.
// Every value event must fire exactly when the value really changes.

#include "SceneFixture.h"

#include "platform/scene/Button.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Dropdown.h"
#include "platform/scene/InputField.h"
#include "platform/scene/Scrollbar.h"
#include "platform/scene/Slider.h"
#include "platform/scene/Text.h"
#include "platform/scene/Toggle.h"
#include "platform/scene/ToggleGroup.h"

namespace tonvale::scene::test {
namespace {

struct WidgetTest : SceneTest {
    SceneObject* canvas = nullptr;
    void SetUp() override {
        canvas = &scene.createRoot("Canvas");
        canvas->rectTransform().sizeDelta = {2000, 2000};
    }
    void tap(Vec2 p, int finger = 1) {
        scene.pointerDown(finger, p);
        scene.pointerUp(finger, p);
        scene.processInput();
    }
    // Taps the centre of the object's rectangle (its pivot may sit on an edge).
    void tap(SceneObject& o) {
        auto c = o.worldCorners();
        tap((c[0] + c[2]) * 0.5f);
    }
};

// ---- pressed and disabled look ----

TEST_F(WidgetTest, PressedAndDisabledWidgetsDrawTintedWithoutTouchingTheirColour) {
    SceneObject& o = box(*canvas, "ButtonPlay", {0, 0}, {100, 100});
    o.getComponent<Image>()->setColor({1, 0.5f, 1, 1});
    Button& button = o.addComponent<Button>();
    DrawList list;
    auto drawn = [&] {
        scene.buildDrawList(list);
        return list.at(0).color;
    };
    EXPECT_EQ(drawn(), (Color{1, 0.5f, 1, 1}));
    scene.pointerDown(1, {0, 0});
    scene.processInput();
    EXPECT_NEAR(drawn().r, 0.784f, 1e-4f);
    EXPECT_NEAR(drawn().g, 0.392f, 1e-4f);
    scene.pointerMove(1, {500, 500}); // still pressed while the finger is elsewhere
    scene.pointerUp(1, {500, 500});
    scene.processInput();
    EXPECT_EQ(drawn(), (Color{1, 0.5f, 1, 1}));
    button.setInteractable(false);
    EXPECT_NEAR(drawn().a, 0.5f, 1e-4f);
    EXPECT_EQ(o.getComponent<Image>()->color(), (Color{1, 0.5f, 1, 1}));
}

// ---- toggles ----

struct ToggleGroupTest : WidgetTest {
    ToggleGroup* group = nullptr;
    std::vector<Toggle*> toggles;
    void SetUp() override {
        WidgetTest::SetUp();
        group = &canvas->addComponent<ToggleGroup>();
        for (int i = 0; i < 3; ++i) {
            SceneObject& o =
                box(*canvas, "Toggle" + std::to_string(i), {i * 200.0f, 0}, {100, 100});
            SceneObject& check = box(o, "Checkmark", {0, 0}, {50, 50});
            Toggle& t = o.addComponent<Toggle>(i == 0);
            t.setGraphic(&check);
            t.setGroup(group);
            t.onValueChanged.connect(
                [this, i](bool on) { log.push_back(std::to_string(i) + (on ? ":on" : ":off")); });
            toggles.push_back(&t);
        }
    }
    std::string states() const {
        std::string s;
        for (Toggle* t : toggles)
            s += t->isOn() ? '1' : '0';
        return s;
    }
};

TEST_F(ToggleGroupTest, ClicksKeepExactlyOneOn) {
    tap(toggles[1]->gameObject());
    EXPECT_EQ(states(), "010");
    EXPECT_EQ(take(), (Log{"0:off", "1:on"}));
    // the check mark follows the value
    EXPECT_FALSE(toggles[0]->gameObject().child(0).getComponent<Image>()->enabled());
    EXPECT_TRUE(toggles[1]->gameObject().child(0).getComponent<Image>()->enabled());

    tap(toggles[1]->gameObject()); // the member that is on cannot be clicked off
    EXPECT_EQ(states(), "010");
    toggles[1]->setIsOn(false); // nor set off while it is the only one
    EXPECT_EQ(states(), "010");
    toggles[2]->setIsOn(true);
    EXPECT_EQ(states(), "001");
    EXPECT_EQ(take(), (Log{"1:off", "2:on"}));
    toggles[2]->setIsOn(true);
    EXPECT_EQ(take(), Log{});
}

TEST_F(ToggleGroupTest, AllowSwitchOffAndLeavingTheGroup) {
    group->setAllowSwitchOff(true);
    tap(toggles[0]->gameObject());
    EXPECT_EQ(states(), "000");
    EXPECT_FALSE(group->anyTogglesOn());
    toggles[0]->setIsOn(true);
    group->setAllTogglesOff();
    EXPECT_EQ(states(), "000");
    EXPECT_EQ(take(), (Log{"0:off", "0:on", "0:off"}));

    toggles[2]->setGroup(nullptr);
    toggles[0]->setIsOn(true);
    toggles[2]->setIsOn(true);
    EXPECT_EQ(states(), "101");
    toggles[2]->setIsOnWithoutNotify(false);
    EXPECT_EQ(take(), (Log{"0:on", "2:on"}));
}

// ---- slider ----

struct SliderTest : WidgetTest {
    Slider* slider = nullptr;
    SceneObject* fill = nullptr;
    SceneObject* handle = nullptr;
    std::vector<float> events;
    void SetUp() override {
        WidgetTest::SetUp();
        // 200 wide, from x = -100 to 100; the handle slides across the whole width
        SceneObject& o = box(*canvas, "Slider", {0, 0}, {200, 20});
        SceneObject& fillArea = o.addChild("Fill Area");
        fillArea.rectTransform().stretch();
        fill = &box(fillArea, "Fill", {0, 0}, {0, 0});
        SceneObject& slideArea = o.addChild("Handle Slide Area");
        slideArea.rectTransform().stretch();
        handle = &box(slideArea, "Handle", {0, 0}, {20, 30});
        slider = &o.addComponent<Slider>(0.0f, 100.0f, 0.0f, true);
        slider->setFillRect(fill);
        slider->setHandleRect(handle);
        slider->onValueChanged.connect([this](float v) { events.push_back(v); });
    }
};

TEST_F(SliderTest, ClampsAndRoundsHalvesToEven) {
    struct Case {
        float min, max;
        bool whole;
        float input, stored;
    };
    const Case cases[] = {
        {0, 10, true, 2.5f, 2},    {0, 10, true, 3.5f, 4},    {0, 10, true, 3.49f, 3},
        {0, 10, true, -1, 0},      {0, 10, true, 12, 10},     {0, 10, false, 2.25f, 2.25f},
        {-12, 7, true, -3.6f, -4}, {-12, 7, true, -2.5f, -2}, {5, 5, true, 9, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " " << c.input);
        Slider s(c.min, c.max, c.min, c.whole);
        s.setValue(c.input);
        EXPECT_FLOAT_EQ(s.value(), c.stored);
    }
}

TEST_F(SliderTest, RangeBeforeValueAndEventsOnlyOnChange) {
    slider->setValue(50);
    EXPECT_EQ(events, (std::vector<float>{50}));
    slider->setValue(50);
    slider->setValue(50.4f); // rounds to the same whole number
    EXPECT_EQ(events.size(), 1u);

    // a transposition range: setting the range first clamps the old value (one event), then
    // the value is set inside the new range
    slider->setMinValue(-3);
    slider->setMaxValue(5);
    EXPECT_EQ(events, (std::vector<float>{50, 5}));
    slider->setValue(0);
    EXPECT_EQ(events.back(), 0);
    slider->setMinValue(-3); // no change, no event
    slider->setMaxValue(7);  // the value stays inside: no event
    EXPECT_EQ(events.size(), 3u);

    slider->setValueWithoutNotify(4);
    EXPECT_FLOAT_EQ(slider->value(), 4);
    EXPECT_EQ(events.size(), 3u);
}

TEST_F(SliderTest, FillAndHandleFollowTheValue) {
    slider->setMaxValue(4);
    slider->setValue(1);
    EXPECT_FLOAT_EQ(fill->rectTransform().anchorMin.x, 0.0f);
    EXPECT_FLOAT_EQ(fill->rectTransform().anchorMax.x, 0.25f);
    EXPECT_FLOAT_EQ(handle->rectTransform().anchorMin.x, 0.25f);
    EXPECT_FLOAT_EQ(handle->rectTransform().anchorMax.x, 0.25f);
    EXPECT_NEAR(handle->worldPosition().x, -50.0f, 1e-3f);
    slider->setDirection(Slider::Direction::RightToLeft);
    EXPECT_FLOAT_EQ(fill->rectTransform().anchorMin.x, 0.75f);
    EXPECT_FLOAT_EQ(fill->rectTransform().anchorMax.x, 1.0f);
}

TEST_F(SliderTest, PressJumpsAndDragFollowsTheFinger) {
    scene.pointerDown(1, {50, 0}); // 75 % along
    scene.processInput();
    EXPECT_FLOAT_EQ(slider->value(), 75);
    scene.pointerMove(1, {-60, 5});
    scene.processInput();
    EXPECT_FLOAT_EQ(slider->value(), 20);
    scene.pointerMove(1, {-500, 0});
    scene.pointerUp(1, {-500, 0});
    scene.processInput();
    EXPECT_FLOAT_EQ(slider->value(), 0);
    EXPECT_EQ(events, (std::vector<float>{75, 20, 0}));

    // grabbing the handle off-centre does not make it jump
    slider->setValue(50);
    scene.pointerDown(1, {5, 0});
    scene.pointerMove(1, {25, 0});
    scene.pointerUp(1, {25, 0});
    scene.processInput();
    EXPECT_FLOAT_EQ(slider->value(), 60);

    slider->setInteractable(false);
    tap({-100, 0});
    EXPECT_FLOAT_EQ(slider->value(), 60);
}

TEST_F(SliderTest, DestroyedPartsAreSkipped) {
    fill->destroy();
    handle->destroy();
    frame();
    EXPECT_EQ(slider->fillRect(), nullptr);
    slider->setValue(30);
    tap({50, 0});
    EXPECT_FLOAT_EQ(slider->value(), 75);
}

// ---- scroll bar ----

TEST_F(WidgetTest, ScrollbarHandleSpansValueAndSize) {
    SceneObject& bar = box(*canvas, "Bar", {0, 0}, {400, 20});
    SceneObject& area = bar.addChild("Sliding Area");
    area.rectTransform().stretch();
    SceneObject& handle = box(area, "Handle", {0, 0}, {0, 0});
    handle.rectTransform().anchorMin.y = 0;
    handle.rectTransform().anchorMax.y = 1;
    Scrollbar& sb = bar.addComponent<Scrollbar>();
    sb.setHandleRect(&handle);
    std::vector<float> events;
    sb.onValueChanged.connect([&](float v) { events.push_back(v); });

    sb.setSize(0.25f);
    sb.setValue(0.5f);
    EXPECT_FLOAT_EQ(handle.rectTransform().anchorMin.x, 0.375f);
    EXPECT_FLOAT_EQ(handle.rectTransform().anchorMax.x, 0.625f);
    EXPECT_FLOAT_EQ(handle.size().x, 100.0f);
    sb.setValue(2);
    EXPECT_FLOAT_EQ(sb.value(), 1);
    EXPECT_FLOAT_EQ(handle.rectTransform().anchorMin.x, 0.75f);
    sb.setValue(1);
    sb.setSize(0.5f); // the handle resizes; the value stays, so no event
    EXPECT_FLOAT_EQ(handle.rectTransform().anchorMin.x, 0.5f);
    EXPECT_EQ(events, (std::vector<float>{0.5f, 1.0f}));

    // dragging the handle a quarter of the track moves the value by 0.25 / (1 - size)
    sb.setSize(0.25f);
    sb.setValueWithoutNotify(0);
    Vec2 grab = handle.worldPosition();
    scene.pointerDown(1, grab);
    scene.pointerMove(1, grab + Vec2{100, 0});
    scene.pointerUp(1, grab + Vec2{100, 0});
    scene.processInput();
    EXPECT_NEAR(sb.value(), 1.0f / 3.0f, 1e-5f);
    // a press on the track centres the handle there
    tap({-150 + 0, 0}); // 12.5 % along: the handle's start would be at 0
    EXPECT_NEAR(sb.value(), 0.0f, 1e-5f);
}

// ---- input field ----

TEST_F(WidgetTest, InputFieldEditsWhileFocusedAndEndsEditOnce) {
    SceneObject& field = box(*canvas, "InputFieldSearch", {0, 0}, {300, 60});
    SceneObject& textObj = field.addChild("Text");
    Text& shown = textObj.addComponent<Text>();
    SceneObject& placeholder = field.addChild("Placeholder");
    InputField& in = field.addComponent<InputField>();
    in.setTextComponent(&textObj);
    in.setPlaceholder(&placeholder);
    Log changes, ends;
    in.onValueChanged.connect([&](const std::string& s) { changes.push_back(s); });
    in.onEndEdit.connect([&](const std::string& s) { ends.push_back(s); });

    scene.textInput("ignored"); // not focused yet
    scene.processInput();
    scene.pointerDown(1, {0, 0}); // the press itself focuses
    scene.processInput();
    EXPECT_TRUE(in.isFocused());
    scene.pointerUp(1, {0, 0});
    scene.textInput("Caf");
    scene.textInput("\xC3\xA9!"); // é!
    scene.key("Backspace");
    scene.key("Backspace"); // removes the whole two-byte é
    scene.processInput();
    EXPECT_EQ(changes, (Log{"Caf", "Caf\xC3\xA9!", "Caf\xC3\xA9", "Caf"}));
    EXPECT_EQ(shown.text(), "Caf");
    EXPECT_FALSE(placeholder.activeSelf());
    scene.key("Return");
    scene.processInput();
    EXPECT_FALSE(in.isFocused());
    EXPECT_EQ(ends, (Log{"Caf"}));

    // a press elsewhere ends the edit too; keys then go to the scene's listeners
    Log keys;
    scene.onKey.connect([&](const std::string& k) { keys.push_back(k); });
    tap(field);
    tap({900, 900});
    scene.key("Escape");
    scene.processInput();
    EXPECT_EQ(ends, (Log{"Caf", "Caf"}));
    EXPECT_EQ(keys, (Log{"Escape"}));

    in.setText("Caf"); // same text: nothing
    in.setCharacterLimit(2);
    EXPECT_EQ(in.text(), "Ca");
    in.setText("");
    EXPECT_TRUE(placeholder.activeSelf());
    EXPECT_EQ(changes.size(), 6u);
}

// ---- drop-down ----

TEST_F(WidgetTest, DropdownOpensAListAndReportsAChangedChoiceOnce) {
    SceneObject& dd = box(*canvas, "Preset", {0, 300}, {300, 60});
    SceneObject& caption = dd.addChild("Label");
    caption.addComponent<Text>();
    Dropdown& dropdown = dd.addComponent<Dropdown>();
    dropdown.setCaptionText(&caption);
    dropdown.setOptions({"Generic", "Padded Cell", "Room", "Custom"});
    EXPECT_EQ(caption.getComponent<Text>()->text(), "Generic");
    std::vector<int> events;
    dropdown.onValueChanged.connect([&](int v) { events.push_back(v); });

    tap(dd);
    ASSERT_TRUE(dropdown.isExpanded());
    SceneObject& item2 = scene.find("Dropdown List/Items/Content/Item 2");
    EXPECT_EQ(item2.child(0).getComponent<Text>()->text(), "Room");
    // the list hangs below the drop-down and draws over it
    EXPECT_LT(item2.worldPosition().y, dd.worldCorners()[0].y);
    tap(item2);
    EXPECT_FALSE(dropdown.isExpanded());
    EXPECT_EQ(dropdown.value(), 2);
    EXPECT_EQ(caption.getComponent<Text>()->text(), "Room");
    frame();
    EXPECT_EQ(scene.findRoot("Dropdown List"), nullptr);

    // choosing the shown entry, or tapping beside the list, changes nothing
    tap(dd);
    tap(scene.find("Dropdown List/Items/Content/Item 2"));
    tap(dd);
    tap({-900, -900});
    EXPECT_FALSE(dropdown.isExpanded());
    dropdown.setValue(2);
    dropdown.setValue(99); // clamped to the last entry
    EXPECT_EQ(events, (std::vector<int>{2, 3}));
    frame();

    // at the bottom of the camera's view the list opens upwards
    SceneObject& cam = scene.createRoot("Main Camera");
    cam.addComponent<Camera>(400.0f, 1.0f); // shows -400..400
    dd.setAnchoredPosition({0, -370});
    tap(dd);
    SceneObject& items = scene.find("Dropdown List/Items");
    EXPECT_NEAR(items.worldCorners()[0].y, dd.worldCorners()[1].y, 1e-3f);
    frame();
}

} // namespace
} // namespace tonvale::scene::test
