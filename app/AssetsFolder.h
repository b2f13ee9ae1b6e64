#pragma once
// AssetsFolder: where the packaged resources (art, sample banks, songs) are.

#include <string>

namespace tonvale::app {

// TONVALE_ASSETS_DIR when set and not empty; else <exe dir>/../assets when it exists (the
// build tree: build/app/tonvale next to build/assets); else the build's assets folder compiled
// in; else the install prefix's share/tonvale/assets. Absolute, without a trailing '/'.
std::string resolveAssetsFolder(const char* argv0);

} // namespace tonvale::app
