#pragma once
// WorldSongList: one page of the online catalogue, its songs in the order the server sent them.
// A page without the "list" key has no list (nothing to add), which is not the same as an
// empty one.

#include "online/WorldSongInfo.h"

#include <optional>
#include <vector>

struct WorldSongList {
    std::optional<std::vector<WorldSongInfo>> list;
};
