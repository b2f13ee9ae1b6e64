#pragma once
// DataFolder: where the app keeps its private data.

#include <string>

namespace tonvale::desktop {

// TONVALE_DATA_DIR when set and not empty, else SDL's preference path for "Tonvale"
// (~/.local/share/Tonvale on Linux). Absolute, without a trailing '/', created if missing.
// Empty when no folder could be had (the caller reports that and stops).
std::string resolveDataFolder();

} // namespace tonvale::desktop
