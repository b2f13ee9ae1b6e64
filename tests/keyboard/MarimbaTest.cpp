// The note model: sounding pitch per instrument, note names, label modes, the upper row.
#include "keyboard/Marimba.h"
#include "keyboard/MarimbaBar.h"
#include "shell/Main.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// Type and TextNoteMode are process-wide, and the tests assign them directly, so they are reset
// before each test to give it a known start and after it to keep its values from reaching later
// tests.
class MarimbaTest : public ::testing::Test {
  protected:
    void SetUp() override { Marimba::resetToLaunchValues(); }
    void TearDown() override { Marimba::resetToLaunchValues(); }
};

TEST_F(MarimbaTest, FullNamesPutTheSharpAfterTheOctaveAndFollowTheInstrument) {
    struct Case {
        int type;
        int midi;
        const char* name;
    };
    // The names follow the sounding pitch, not the bar number. On type 1, bar 48 sounds 19
    // semitones higher: 67 is 5 x 12 + 7, so G in octave 5 - 1 = 4.
    const Case cases[] = {
        {0, 48, "C3"},  {0, 51, "D3#"}, {0, 60, "C4"}, {0, 89, "F6"},  {2, 48, "C3"},
        {2, 63, "D4#"}, {1, 48, "G4"},  {1, 58, "F5"}, {1, 59, "F5#"}, {1, 89, "C8"},
        {3, 48, "C4"},  {3, 89, "F7"},  {4, 48, "C5"}, {4, 89, "F8"},
    };
    for (const Case& c : cases) {
        Marimba::Type = c.type;
        EXPECT_EQ(Marimba::GetMidiFullName(c.midi), c.name)
            << "type " << c.type << " midi " << c.midi;
    }
}

TEST_F(MarimbaTest, LabelModesOnTheMarimba) {
    // Indexed by mode, so a new mode needs an entry in both arrays: the loop runs up to
    // TOTAL_TEXTNODE_MODE.
    const char* expected62[] = {"", "D4", "D", "Re4", "Re"};
    const char* expected63[] = {"", "D4#", "D#", "Re4#", "Re#"};
    for (int mode = 0; mode < Marimba::TOTAL_TEXTNODE_MODE; ++mode) {
        Marimba::TextNoteMode = mode;
        EXPECT_EQ(Marimba::GetTextNote(62), expected62[mode]) << "mode " << mode;
        EXPECT_EQ(Marimba::GetTextNote(63), expected63[mode]) << "mode " << mode;
    }
    Marimba::TextNoteMode = 0;
    for (int m = 48; m <= 89; ++m)
        EXPECT_EQ(Marimba::GetTextNote(m), "");
}

TEST_F(MarimbaTest, LabelsUseTheSoundingPitch) {
    Marimba::TextNoteMode = 3;
    Marimba::Type = 1;
    EXPECT_EQ(Marimba::GetTextNote(48), "Sol4");
    Marimba::Type = 4;
    // 49 + 24 = 73, a C sharp in octave 5; the sharp sign comes after the octave here too.
    EXPECT_EQ(Marimba::GetTextNote(49), "Do5#");
}

TEST_F(MarimbaTest, UpperRowFollowsTheXylophoneOffsetOnly) {
    Marimba::Type = 0;
    // Bar 58 is an A sharp and 59 a B, but 19 semitones up they become 77, an F, and 78, an F
    // sharp, so the two swap rows.
    EXPECT_TRUE(Marimba::isBlackNote(58));
    EXPECT_FALSE(Marimba::isBlackNote(59));
    Marimba::Type = 1;
    EXPECT_FALSE(Marimba::isBlackNote(58));
    EXPECT_TRUE(Marimba::isBlackNote(59));
    // These types shift by whole octaves or not at all, which leaves the rows alone. Bars 48 to 83
    // hold three octaves of 5 accidentals, and 84 to 89 add 85 and 87: 17.
    for (int type : {0, 2, 3, 4}) {
        Marimba::Type = type;
        int black = 0;
        for (int m = 48; m <= 89; ++m)
            black += Marimba::isBlackNote(m);
        EXPECT_EQ(black, 17) << "type " << type;
    }
}

TEST_F(MarimbaTest, TypeNames) {
    EXPECT_EQ(Marimba::TypeName(), "Marimba");
    Marimba::Type = 4;
    EXPECT_EQ(Marimba::TypeName(), "Tubular Bell");
    // Type is still 4 here, so these names must come from the argument.
    EXPECT_EQ(Marimba::GetMarimbaTypeName(1), "Xylophone");
    EXPECT_EQ(Marimba::GetMarimbaTypeName(2), "Vibraphone");
    EXPECT_EQ(Marimba::GetMarimbaTypeName(3), "Glockenspiel");
}

// Each binding table lists every note once, lower row for naturals and upper row for
// accidentals of the instruments that use it, each row ascending.
TEST_F(MarimbaTest, BindingTablesPutEveryNoteInItsRow) {
    struct Table {
        const std::array<int, 42>* midi;
        std::vector<int> types;
    };
    const Table tables[] = {{&Main::MARIMBA_BAR_MIDI_0, {0, 2, 3, 4}},
                            {&Main::MARIMBA_BAR_MIDI_1, {1}}};
    for (const Table& t : tables) {
        std::set<int> all(t.midi->begin(), t.midi->end());
        // 42 distinct values with ends 48 and 89 leave no room for a gap, since 89 - 48 + 1 = 42.
        EXPECT_EQ(all.size(), 42u);
        EXPECT_EQ(*all.begin(), 48);
        EXPECT_EQ(*all.rbegin(), 89);
        const auto lowerEnd = t.midi->begin() + Main::TOTAL_WHITE_MARIMBA_BAR;
        EXPECT_TRUE(std::is_sorted(t.midi->begin(), lowerEnd));
        EXPECT_TRUE(std::is_sorted(lowerEnd, t.midi->end()));
        for (int type : t.types) {
            // isBlackNote depends on the current Type, so it is set before the rows are checked.
            Marimba::Type = type;
            for (int i = 0; i < 42; ++i)
                EXPECT_EQ(Marimba::isBlackNote((*t.midi)[i]), i >= Main::TOTAL_WHITE_MARIMBA_BAR)
                    << "type " << type << " entry " << i;
        }
    }
    // The two tables differ in exactly the three pairs the xylophone moves between rows.
    std::vector<int> differing;
    for (int i = 0; i < 42; ++i)
        if (Main::MARIMBA_BAR_MIDI_0[i] != Main::MARIMBA_BAR_MIDI_1[i])
            differing.push_back(i);
    // Entries pair up as 6 with 29, 13 with 34 and 20 with 39, one pair per octave.
    EXPECT_EQ(differing, (std::vector<int>{6, 13, 20, 29, 34, 39}));
    EXPECT_EQ(Main::MARIMBA_BAR_MIDI_1[6], 58);
    EXPECT_EQ(Main::MARIMBA_BAR_MIDI_1[13], 70);
    EXPECT_EQ(Main::MARIMBA_BAR_MIDI_1[20], 82);
    EXPECT_EQ(Main::MARIMBA_BAR_MIDI_1[29], 59);
    EXPECT_EQ(Main::MARIMBA_BAR_MIDI_1[34], 71);
    EXPECT_EQ(Main::MARIMBA_BAR_MIDI_1[39], 83);
}

} // namespace
