#pragma once
// Resources: the packaged, read-only assets (sample banks, songs, art), found by path without
// extension ("MarimbaTone/Yarn/C3", "Song/1").
//
// The assets root is, in order: the TONVALE_ASSETS_DIR environment variable when set and not
// empty; <exe dir>/../assets when it exists (a build tree: build/app/tonvale beside build/assets);
// the install prefix's <exe dir>/../share/tonvale/assets when it exists; the build's assets
// folder compiled in (TONVALE_BUILD_ASSETS_DIR) when it exists (the tests under build/tests);
// else the install prefix's folder. The app asks once at start-up and puts the
// answer in Platform::assetsDir, where find() and the loaders take it from (without it they ask
// again on each call).

#include "platform/audio/Sample.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tonvale {

// A resource that does not exist or cannot be read. path() is the resource path asked for.
class ResourceError : public std::runtime_error {
  public:
    ResourceError(std::string path, const std::string& why);
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

class Resources {
  public:
    // The assets root folder in force (see above): absolute, without a trailing '/'.
    static std::filesystem::path assetsRoot();
    // The folder every lookup uses: the one the app found once at start-up
    // (Platform::assetsDir), else assetsRoot() (tests that set none).
    static std::filesystem::path root();

    // The file of `path` with the first of `extensions` that exists (each with its dot,
    // e.g. ".wav"), or nullopt. Paths that are absolute or climb out with ".." find nothing.
    static std::optional<std::filesystem::path> find(std::string_view path,
                                                     const std::vector<std::string>& extensions);

    // Decodes the WAV file at `path` + ".wav"; the Sample is named `path`. Throws ResourceError
    // when the file is missing or unreadable, and when it is not a readable WAV.
    static audio::SamplePtr loadSample(std::string_view path);
    // find() under a given root, which a thread other than the main one may call with the root
    // the main thread found (root() reads the platform's state).
    static std::optional<std::filesystem::path>
    findUnder(const std::filesystem::path& root, std::string_view path,
              const std::vector<std::string>& extensions);
    // The two halves of loadSample, for loading off the main thread: the file of sample `path`
    // under `root` (throws ResourceError when there is none), and reading and decoding that
    // file into a Sample named `path` (throws ResourceError). Any thread.
    static std::filesystem::path locateSample(const std::filesystem::path& root,
                                              std::string_view path);
    static audio::SamplePtr loadSampleFile(const std::filesystem::path& file,
                                           std::string_view path);

    // The whole file at `path` + one of ".mid", ".midi", ".bytes", ".json", ".txt", "" (tried in
    // that order). Throws ResourceError when none exists or it cannot be read.
    static std::vector<std::uint8_t> loadBytes(std::string_view path);
};

} // namespace tonvale
