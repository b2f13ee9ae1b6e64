#pragma once
// The stamp a finished bake leaves in the assets folder, and the check that lets the build run
// the baker every time at no cost. (The build cannot track the files itself: sharp notes put a
// '#' in file names, which CMake refuses as a custom command's output.)

#include "BankSettings.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tonvale::bankbaker {

// What a stamp records: the bank table's text and the SoundFont's path and size. A bake with
// another table or another SoundFont is out of date.
std::string bakeFingerprint(const std::filesystem::path& banksFile,
                            const std::filesystem::path& soundFont);

// True when `stamp` holds `fingerprint`, is at least as new as every one of `inputs` (the
// baker itself, the table, the SoundFont) and every file of `settings` exists under `outDir`.
bool bakeIsCurrent(const std::filesystem::path& stamp, const std::string& fingerprint,
                   const std::vector<std::filesystem::path>& inputs, const BakeSettings& settings,
                   const std::filesystem::path& outDir);

// Writes `fingerprint` to `stamp`; throws std::runtime_error when it cannot.
void writeBakeStamp(const std::filesystem::path& stamp, const std::string& fingerprint);

} // namespace tonvale::bankbaker
