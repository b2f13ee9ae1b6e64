#pragma once
// ComputerKeyboardPlayer: two rows of the computer keyboard play the bars in view, laid out as
// the bars are. The home row A S D F G H J K L ; ' plays the natural bars from the leftmost one
// in view upwards; each key of the row above, W E R T Y U I O P [, sits between two home-row
// keys and plays the accidental bar between their two bars, where there is one (with a C at the
// left that leaves R and I silent, as on a piano). The keys follow the view as it scrolls;
// Page Up and Page Down move the view up and down by an octave. A key strikes once when it goes
// down, as a finger entering the bar, however long it is held; its release lets go of the bar.
// Keys typed into a focused text field play nothing, and a key whose bar a finger could not
// reach (under a dialog or the loading screen) strikes nothing; Page Up and Page Down move
// nothing while the overview strip is covered. Lives on "Main Camera", beside Main.
// Main thread only.

#include "platform/scene/Behaviour.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Main;
class MarimbaBar;

class ComputerKeyboardPlayer : public tonvale::scene::Behaviour {
  public:
    static constexpr std::string_view NATURAL_KEYS[] = {"A", "S", "D", "F", "G", "H",
                                                        "J", "K", "L", ";", "'"};
    // ACCIDENTAL_KEYS[i] lies between NATURAL_KEYS[i] and NATURAL_KEYS[i + 1].
    static constexpr std::string_view ACCIDENTAL_KEYS[] = {"W", "E", "R", "T", "Y",
                                                           "U", "I", "O", "P", "["};

    void start() override;

    // The bar a key plays with the view as it is now, or none.
    MarimbaBar* barForKey(std::string_view key) const;
    // Moves the view by `octaves` (positive: towards the high notes) as far as it goes.
    void scrollByOctaves(int octaves);

  private:
    void onKeyState(const std::string& key, bool down);
    void onKey(const std::string& key);
    // True when a finger could take the overview strip at its middle (nothing covers it).
    bool isScrollBarOpenToFingers() const;
    // The natural bars whose middle is in the keyboard's view, lowest first.
    std::vector<MarimbaBar*> naturalsInView() const;

    Main* main_ = nullptr;
    std::vector<std::pair<std::string, MarimbaBar*>> held_; // keys down and the bar each struck
};
