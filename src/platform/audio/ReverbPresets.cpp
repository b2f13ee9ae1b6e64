#include "platform/audio/ReverbPresets.h"

namespace tonvale::audio {

namespace {

// The 26 environments of I3DL2 with their published values, converted from the linear gains
// of the common EFX table to millibels (2000 x log10 of the gain, rounded). Dry level is 0 for
// all of them. Order: dry, room, room HF, room LF (mB); decay (s); decay HF ratio; reflections
// (mB); reflections delay (s); reverb (mB); reverb delay (s); HF reference, LF reference (Hz);
// diffusion, density (%).
// clang-format off
constexpr float ENVIRONMENTS[26][REVERB_PARAMETER_COUNT] = {
    {0, -1000, -100, 0, 1.49, 0.83, -2602, 0.007, 200, 0.011, 5000, 250, 100, 100}, // Generic
    {0, -1000, -6000, 0, 0.17, 0.1, -1204, 0.001, 207, 0.002, 5000, 250, 100, 17.15}, // PaddedCell
    {0, -1000, -454, 0, 0.4, 0.83, -1646, 0.002, 53, 0.003, 5000, 250, 100, 42.87}, // Room
    {0, -1000, -1200, 0, 1.49, 0.54, -370, 0.007, 1030, 0.011, 5000, 250, 100, 17.15}, // Bathroom
    {0, -1000, -6000, 0, 0.5, 0.1, -1376, 0.003, -1104, 0.004, 5000, 250, 100, 97.66}, // Livingroom
    {0, -1000, -300, 0, 2.31, 0.64, -711, 0.012, 83, 0.017, 5000, 250, 100, 100}, // Stoneroom
    {0, -1000, -476, 0, 4.32, 0.59, -789, 0.02, -289, 0.03, 5000, 250, 100, 100}, // Auditorium
    {0, -1000, -500, 0, 3.92, 0.7, -1230, 0.02, -2, 0.029, 5000, 250, 100, 100}, // Concerthall
    {0, -1000, 0, 0, 2.91, 1.3, -602, 0.015, -302, 0.022, 5000, 250, 100, 100}, // Cave
    {0, -1000, -698, 0, 7.24, 0.33, -1166, 0.02, 16, 0.03, 5000, 250, 100, 100}, // Arena
    {0, -1000, -1000, 0, 10.05, 0.23, -602, 0.02, 198, 0.03, 5000, 250, 100, 100}, // Hangar
    {0, -1000, -4000, 0, 0.3, 0.1, -1831, 0.002, -1630, 0.03, 5000, 250, 100, 42.87}, // CarpetedHallway
    {0, -1000, -300, 0, 1.49, 0.59, -1219, 0.007, 441, 0.011, 5000, 250, 100, 36.45}, // Hallway
    {0, -1000, -237, 0, 2.7, 0.79, -1214, 0.013, 395, 0.02, 5000, 250, 100, 100}, // StoneCorridor
    {0, -1000, -270, 0, 1.49, 0.86, -1204, 0.007, -4, 0.011, 5000, 250, 30, 100}, // Alley
    {0, -1000, -3300, 0, 1.49, 0.54, -2560, 0.162, -229, 0.088, 5000, 250, 30, 100}, // Forest
    {0, -1000, -800, 0, 1.49, 0.67, -2273, 0.007, -1691, 0.011, 5000, 250, 50, 100}, // City
    {0, -1000, -2501, 0, 1.49, 0.21, -2781, 0.3, -1434, 0.1, 5000, 250, 27, 100}, // Mountains
    {0, -1000, -1000, 0, 1.49, 0.83, -10000, 0.061, 500, 0.025, 5000, 250, 100, 100}, // Quarry
    {0, -1000, -2000, 0, 1.49, 0.5, -2466, 0.179, -1926, 0.1, 5000, 250, 21, 100}, // Plain
    {0, -1000, 0, 0, 1.65, 1.5, -1363, 0.008, -1153, 0.012, 5000, 250, 100, 100}, // ParkingLot
    {0, -1000, -1000, 0, 2.81, 0.14, 429, 0.014, 1023, 0.021, 5000, 250, 80, 30.71}, // SewerPipe
    {0, -1000, -4000, 0, 1.49, 0.1, -449, 0.007, 1700, 0.011, 5000, 250, 100, 36.45}, // Underwater
    {0, -1000, 0, 0, 8.39, 1.39, -115, 0.002, 985, 0.03, 5000, 250, 50, 42.87}, // Drugged
    {0, -1000, -400, 0, 17.23, 0.56, -1713, 0.02, -613, 0.03, 5000, 250, 60, 36.45}, // Dizzy
    {0, -1000, -151, 0, 7.56, 0.91, -626, 0.02, 774, 0.03, 5000, 250, 50, 6.25}, // Psychotic
};
// clang-format on

} // namespace

const std::array<std::string_view, ReverbPresets::COUNT>& ReverbPresets::names() {
    static const std::array<std::string_view, COUNT> NAMES = {"Off",
                                                              "Generic",
                                                              "PaddedCell",
                                                              "Room",
                                                              "Bathroom",
                                                              "Livingroom",
                                                              "Stoneroom",
                                                              "Auditorium",
                                                              "Concerthall",
                                                              "Cave",
                                                              "Arena",
                                                              "Hangar",
                                                              "CarpetedHallway",
                                                              "Hallway",
                                                              "StoneCorridor",
                                                              "Alley",
                                                              "Forest",
                                                              "City",
                                                              "Mountains",
                                                              "Quarry",
                                                              "Plain",
                                                              "ParkingLot",
                                                              "SewerPipe",
                                                              "Underwater",
                                                              "Drugged",
                                                              "Dizzy",
                                                              "Psychotic",
                                                              "User"};
    return NAMES;
}

ReverbSettings ReverbPresets::settings(int preset) {
    if (preset == 0) {
        // Off: the dry signal alone, everything reflected silent.
        ReverbSettings s = ReverbSettings::defaults();
        s.set(ReverbParameter::Room, -10000.0f);
        s.set(ReverbParameter::ReflectionsLevel, -10000.0f);
        s.set(ReverbParameter::ReverbLevel, -10000.0f);
        return s;
    }
    if (preset < 1 || preset > 26)
        return ReverbSettings::defaults();
    ReverbSettings s;
    for (int i = 0; i < REVERB_PARAMETER_COUNT; ++i)
        s.values[i] = ENVIRONMENTS[preset - 1][i];
    return s;
}

} // namespace tonvale::audio
