// The reverb panel on the real scene: the preset list, turning the reverb on and off, presets
// locking the rows and "Custom" unlocking them, and the rows' values and labels.

#include "ReverbPanelRig.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

using tonvale::audio::ReverbFilter;
using tonvale::scene::Color;

constexpr int CAVE = 8; // entries: "Generic" is 0, "Cave" 8, "Hangar" 10
constexpr int CUSTOM = 26;

const Color COLOR_ON{93.0f / 255.0f, 41.0f / 255.0f, 42.0f / 255.0f, 1.0f};
const Color BLACK{0.0f, 0.0f, 0.0f, 1.0f};

// What each row shows, by id.
struct RowSpec {
    const char* label;
    bool whole;
    float min, max;
};
const std::array<RowSpec, 14> ROW_SPECS = {{
    {"Dry Level", true, -10000, 0},
    {"Room", true, -10000, 0},
    {"Room HF", true, -10000, 0},
    {"Room LF", true, -10000, 0},
    {"Decay Time", false, 0.1f, 20},
    {"Decay HF Ratio", false, 0.1f, 2},
    {"Reflections Level", true, -10000, 1000},
    {"Reflections Delay", false, 0, 0.3f},
    {"Reverb Level", true, -10000, 2000},
    {"Reverb Delay", false, 0, 0.1f},
    {"HF Reference", true, 1000, 20000},
    {"LF Reference", true, 20, 1000},
    {"Diffusion", false, 0, 100},
    {"Density", false, 0, 100},
}};

// A new filter: a plain room with 1 s decay, no early reflections, late reverb after 40 ms.
const std::array<float, 14> DEFAULTS = {0, 0, 0,     0,    1,   0.5f, -10000,
                                        0, 0, 0.04f, 5000, 250, 100,  100};
const std::array<const char*, 14> DEFAULT_LABELS = {
    "0", "0", "0", "0", "1", "0.5", "-10000", "0", "0", "0.04", "5000", "250", "100", "100"};
// The published I3DL2 "Cave".
const std::array<float, 14> CAVE_VALUES = {0,      -1000, 0,      0,    2.91f, 1.3f, -602,
                                           0.015f, -302,  0.022f, 5000, 250,   100,  100};
const std::array<const char*, 14> CAVE_LABELS = {"0",    "-1000", "0",     "0",    "2.91",
                                                 "1.3",  "-602",  "0.015", "-302", "0.022",
                                                 "5000", "250",   "100",   "100"};

void expectColor(const Color& actual, const Color& expected, int id) {
    EXPECT_FLOAT_EQ(actual.r, expected.r) << "row " << id;
    EXPECT_FLOAT_EQ(actual.g, expected.g) << "row " << id;
    EXPECT_FLOAT_EQ(actual.b, expected.b) << "row " << id;
    EXPECT_FLOAT_EQ(actual.a, expected.a) << "row " << id;
}

class PanelReverbTest : public ::testing::Test {
  protected:
    tonvale::test::ReverbPanelRig r;

    void turnOn() { r.enable->setIsOn(true); }
    void turnOff() { r.enable->setIsOn(false); }
    ReverbFilter& filter() {
        EXPECT_NE(r.panel->audioReverbFilter, nullptr);
        return r.panel->audioReverbFilter->filter();
    }
    // Every row editable or every row locked, with the matching fill.
    void expectRowsEditable(bool editable) {
        for (int id = 0; id < 14; ++id) {
            EXPECT_EQ(r.slider(id).interactable(), editable) << "row " << id;
            expectColor(r.fill(id), editable ? COLOR_ON : BLACK, id);
        }
    }
    void expectRowsShow(const std::array<float, 14>& values,
                        const std::array<const char*, 14>& labels) {
        for (int id = 0; id < 14; ++id) {
            EXPECT_FLOAT_EQ(r.slider(id).value(), values[std::size_t(id)]) << "row " << id;
            EXPECT_EQ(r.valueLabel(id), labels[std::size_t(id)]) << "row " << id;
        }
    }
};

TEST_F(PanelReverbTest, TheFirstShowingListsTheEnvironmentsCustomAndAnEmptyEntry) {
    EXPECT_TRUE(r.dropdown->options().empty());
    r.openPanel();
    const std::vector<std::string> expected = {
        "Generic",    "PaddedCell",    "Room",       "Bathroom",  "Livingroom", "Stoneroom",
        "Auditorium", "Concerthall",   "Cave",       "Arena",     "Hangar",     "CarpetedHallway",
        "Hallway",    "StoneCorridor", "Alley",      "Forest",    "City",       "Mountains",
        "Quarry",     "Plain",         "ParkingLot", "SewerPipe", "Underwater", "Drugged",
        "Dizzy",      "Psychotic",     "Custom",     ""};
    EXPECT_EQ(r.dropdown->options(), expected);
    // Until the reverb is first on, the caption names no preset.
    EXPECT_EQ(r.dropdown->value(), 27);

    r.panelObject->setActive(false);
    r.openPanel();
    EXPECT_EQ(r.dropdown->options().size(), 28u);
}

TEST_F(PanelReverbTest, TurningOnPutsOneFreshFilterOnTheListenerAndShowsItsDefaults) {
    r.openPanel();
    EXPECT_TRUE(r.engineReverbs().empty());
    EXPECT_TRUE(r.panelObject->find("Veil").activeSelf());
    turnOn();
    ASSERT_EQ(r.engineReverbs().size(), 1u);
    ASSERT_EQ(r.listenerReverbs().size(), 1u);
    EXPECT_EQ(&r.listenerReverbs()[0]->filter(), r.engineReverbs()[0]);
    EXPECT_FALSE(r.panelObject->find("Veil").activeSelf());

    EXPECT_EQ(r.panel->audioListenerObject, &r.rig.scene->find("Main Camera"));
    EXPECT_EQ(r.dropdown->value(), CUSTOM);
    EXPECT_EQ(filter().preset(), ReverbFilter::PRESET_USER);
    for (int id = 0; id < 14; ++id) {
        const RowSpec& spec = ROW_SPECS[std::size_t(id)];
        EXPECT_EQ(r.panel->reverbSettings[std::size_t(id)], &r.row(id));
        EXPECT_EQ(r.row(id).ID, id);
        EXPECT_EQ(r.nameLabel(id), spec.label);
        EXPECT_EQ(r.slider(id).wholeNumbers(), spec.whole) << spec.label;
        EXPECT_FLOAT_EQ(r.slider(id).minValue(), spec.min) << spec.label;
        EXPECT_FLOAT_EQ(r.slider(id).maxValue(), spec.max) << spec.label;
    }
    expectRowsShow(DEFAULTS, DEFAULT_LABELS);
    expectRowsEditable(true);
    // The rows wrote nothing but the filter's own values back.
    for (int id = 0; id < 14; ++id)
        EXPECT_FLOAT_EQ(filter().settings().values[std::size_t(id)], DEFAULTS[std::size_t(id)]);

    // On again while on: still the one filter, untouched.
    filter().setDecayTime(3.0f);
    r.panel->_on_ToggleEnable_toggled(true);
    EXPECT_EQ(r.engineReverbs().size(), 1u);
    EXPECT_EQ(r.listenerReverbs().size(), 1u);
    EXPECT_FLOAT_EQ(filter().decayTime(), 3.0f);
}

TEST_F(PanelReverbTest, CaveLocksEveryRowAtItsValueAndCustomUnlocksThemInPlace) {
    r.openPanel();
    turnOn();
    r.dropdown->setValue(CAVE);
    EXPECT_EQ(filter().preset(), 9);
    expectRowsShow(CAVE_VALUES, CAVE_LABELS);
    expectRowsEditable(false);
    for (int id = 0; id < 14; ++id)
        EXPECT_FLOAT_EQ(filter().settings().values[std::size_t(id)], CAVE_VALUES[std::size_t(id)]);

    r.dropdown->setValue(CUSTOM);
    EXPECT_EQ(filter().preset(), ReverbFilter::PRESET_USER);
    expectRowsEditable(true);
    expectRowsShow(CAVE_VALUES, CAVE_LABELS);
    EXPECT_FLOAT_EQ(filter().decayTime(), 2.91f);

    // Under "Custom" a slider moves its one parameter of the running filter at once.
    r.slider(4).setValue(6.5f);
    EXPECT_FLOAT_EQ(filter().decayTime(), 6.5f);
    EXPECT_EQ(r.valueLabel(4), "6.5");
    EXPECT_FLOAT_EQ(filter().room(), -1000.0f);
    EXPECT_EQ(r.engineReverbs().size(), 1u);
}

TEST_F(PanelReverbTest, TheEmptyEntryIsTakenAsCustom) {
    r.openPanel();
    turnOn();
    r.dropdown->setValue(CAVE);
    r.dropdown->setValue(27);
    EXPECT_EQ(r.dropdown->value(), CUSTOM);
    EXPECT_EQ(filter().preset(), ReverbFilter::PRESET_USER);
    expectRowsEditable(true);
    expectRowsShow(CAVE_VALUES, CAVE_LABELS);
}

TEST_F(PanelReverbTest, OffDiscardsTheFilterAndOnAgainStartsFromTheDefaults) {
    r.openPanel();
    turnOn();
    r.dropdown->setValue(CAVE);

    turnOff();
    EXPECT_EQ(r.panel->audioReverbFilter, nullptr);
    EXPECT_TRUE(r.engineReverbs().empty());
    EXPECT_TRUE(r.listenerReverbs().empty());
    // The controls keep their last state, out of reach.
    EXPECT_EQ(r.dropdown->value(), CAVE);
    expectRowsShow(CAVE_VALUES, CAVE_LABELS);
    expectRowsEditable(false);
    EXPECT_TRUE(r.panelObject->find("Veil").activeSelf());
    // Choices made without a filter change nothing.
    r.panel->_on_Preset_changed(CUSTOM);
    r.panel->_on_Value_changed(4, 7.0f);
    expectRowsEditable(false);
    EXPECT_TRUE(r.engineReverbs().empty());
    r.rig.frame(); // the removed component is freed at the end of the frame

    // The drop-down still showed a preset: it goes to "Custom" and the rows unlock.
    turnOn();
    ASSERT_NE(r.panel->audioReverbFilter, nullptr);
    EXPECT_EQ(r.engineReverbs().size(), 1u);
    EXPECT_EQ(r.dropdown->value(), CUSTOM);
    EXPECT_EQ(filter().preset(), ReverbFilter::PRESET_USER);
    expectRowsShow(DEFAULTS, DEFAULT_LABELS);
    expectRowsEditable(true);

    // Already on "Custom", with a parameter changed: off and on gives the defaults again and
    // the rows stay editable.
    r.slider(1).setValue(-2500.0f);
    EXPECT_FLOAT_EQ(filter().room(), -2500.0f);
    turnOff();
    turnOn();
    EXPECT_EQ(r.dropdown->value(), CUSTOM);
    expectRowsShow(DEFAULTS, DEFAULT_LABELS);
    expectRowsEditable(true);
    EXPECT_FLOAT_EQ(filter().room(), 0.0f);
}

// Whole-number rows take whole values inside their range only, and show them without a point;
// the others keep fractions.
TEST_F(PanelReverbTest, WholeNumberRowsOnlyTakeWholeValuesInTheirRange) {
    r.openPanel();
    turnOn();
    struct Case {
        int id;
        float asked;
        float value;
        const char* label;
    };
    const Case cases[] = {
        {0, -1234.6f, -1235, "-1235"},
        {1, -0.4f, 0, "0"},
        {2, 250.0f, 0, "0"},
        {3, -20000.0f, -10000, "-10000"},
        {6, 999.5f, 1000, "1000"},
        {8, 1500.25f, 1500, "1500"},
        {10, 4321.7f, 4322, "4322"},
        {11, 10.0f, 20, "20"},
        {4, 2.345f, 2.345f, "2.345"},
        {5, 0.05f, 0.1f, "0.1"},
        {7, 0.3f, 0.3f, "0.3"},
        {9, 0.0125f, 0.0125f, "0.0125"},
        {12, 33.33333f, 33.33333f, "33.33333"},
        {13, 150.0f, 100, "100"},
    };
    for (const Case& c : cases) {
        r.slider(c.id).setValue(c.asked);
        EXPECT_FLOAT_EQ(r.slider(c.id).value(), c.value) << "row " << c.id;
        EXPECT_EQ(r.valueLabel(c.id), c.label) << "row " << c.id;
        EXPECT_FLOAT_EQ(filter().settings().values[std::size_t(c.id)], c.value) << "row " << c.id;
    }
}

TEST(ReverbValueText, SevenSignificantDigitsAndNoPointOnWholeValues) {
    struct Case {
        float value;
        const char* text;
    };
    for (const Case c : {Case{0.1f, "0.1"}, Case{0.3f, "0.3"}, Case{-10000.0f, "-10000"},
                         Case{20000.0f, "20000"}, Case{-0.0f, "0"}, Case{0.12345678f, "0.1234568"},
                         Case{1234567.0f, "1234567"}, Case{17.23f, "17.23"}})
        EXPECT_EQ(ReverbSettingScrollbarBehaviour::formatValue(c.value), c.text) << c.value;
}

} // namespace
