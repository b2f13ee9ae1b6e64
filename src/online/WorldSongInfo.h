#pragma once
// WorldSongInfo: one song of the online catalogue as the catalogue server lists it. The JSON
// keys are the field names; a key that is absent leaves the field's default.

#include <cstdint>
#include <string>

struct WorldSongInfo {
    std::int32_t i = 0; // the song's id on the server: its download path and the id sorts' key
    std::string n;      // the song's name: shown, searched, the name sorts' key, the display name
    std::string a;      // the author: shown and searched
};
