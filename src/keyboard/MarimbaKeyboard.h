#pragma once
// MarimbaKeyboard: what the keyboard's pieces need from the scene controller, handed over once
// when the scene starts (Marimba::KeyboardObj): the per-note tables of bars and overview-strip
// bars, the three bar pictures, the mallet pool, and the one call a bar makes back, the tap.
// The keyboard declares it and the controller fills it, so the keyboard never includes the
// controller. Main thread only.

#include "keyboard/MarimbaBarTapHandler.h"

#include <array>
#include <string>
#include <vector>

class MarimbaBar;
class MiniMarimbaBar;
class ObjectPooler;

struct MarimbaKeyboard {
    // Indexed by MIDI - 48; the controller refills them at every instrument change.
    const std::vector<MarimbaBar*>* bars = nullptr;
    const std::vector<MiniMarimbaBar*>* miniBars = nullptr;
    // Bar pictures by instrument type div 2 (none: the pictures stay as the scene has them).
    const std::array<std::string, 3>* textures = nullptr;
    ObjectPooler* malletPooler = nullptr; // none: strikes show no mallet
    MarimbaBarTapHandler* tapHandler = nullptr;

    // The bar of `midi` (48..89), or none outside the keyboard or before binding.
    MarimbaBar* barOf(int midi) const { return at(bars, midi); }
    MiniMarimbaBar* miniBarOf(int midi) const { return at(miniBars, midi); }

  private:
    template <class T> static T* at(const std::vector<T*>* table, int midi) {
        const int i = midi - 48;
        return table && i >= 0 && std::size_t(i) < table->size() ? (*table)[std::size_t(i)]
                                                                 : nullptr;
    }
};
