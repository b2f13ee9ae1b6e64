/*
 * Takes the first candidate folder that applies and passes it through clean(), so every branch
 * returns the same form of path.
 */
#include "AssetsFolder.h"

#include <cstdlib>
#include <filesystem>

namespace tonvale::app {

namespace {

namespace fs = std::filesystem;

std::string clean(const fs::path& p) {
    std::error_code ec;
    fs::path absolute = fs::absolute(p, ec);
    // Normalising works on the text alone: /b/app/../assets becomes /b/assets.
    std::string s = (ec ? p : absolute).lexically_normal().string();
    // The size test keeps a root path "/" from being emptied.
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

fs::path executableFolder(const char* argv0) {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec && argv0)
        self = fs::absolute(argv0, ec);
    return self.parent_path();
}

} // namespace

std::string resolveAssetsFolder(const char* argv0) {
    if (const char* env = std::getenv("TONVALE_ASSETS_DIR"); env && *env)
        return clean(env);
    // With an error code, a failed lookup counts as no folder instead of throwing.
    std::error_code ec;
    fs::path besideBuild = executableFolder(argv0) / ".." / "assets";
    if (fs::is_directory(besideBuild, ec))
        return clean(besideBuild);
#ifdef TONVALE_BUILD_ASSETS_DIR
    if (fs::is_directory(TONVALE_BUILD_ASSETS_DIR, ec))
        return clean(TONVALE_BUILD_ASSETS_DIR);
#endif
#ifdef TONVALE_INSTALL_ASSETS_DIR
    return clean(TONVALE_INSTALL_ASSETS_DIR);
#else
    // Returned although the directory test above failed, so callers may get a folder that does not
    // exist.
    return clean(besideBuild);
#endif
}

} // namespace tonvale::app
