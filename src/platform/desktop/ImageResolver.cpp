/*
 * Maps picture keys to files under folder_: the key is checked first, then the disk, and the
 * outcome is remembered. describeMissing() repeats the key tests to word its message but reads
 * neither the cache nor the disk.
 */
#include "platform/desktop/ImageResolver.h"

#include <filesystem>

namespace tonvale::desktop {

namespace {

const char* const EXTENSIONS[] = {".svg", ".png", ".jpg", ".jpeg"};

bool hasExtension(const std::string& key) {
    // A dot in a folder name does not count: "v1.2/bar" has no extension, "v1.2/bar.png" has one.
    auto slash = key.rfind('/');
    auto dot = key.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

} // namespace

ImageResolver::ImageResolver(std::string assetsFolder) : folder_(std::move(assetsFolder)) {}

bool ImageResolver::isSafeKey(const std::string& key) {
    if (key.empty() || key.front() == '/' || key.find('\0') != std::string::npos)
        return false;
    // Compared part by part, so "a..b" passes, while "a/../b" is refused even though it would stay
    // inside.
    for (const auto& part : std::filesystem::path(key)) {
        if (part == "..")
            return false;
    }
    return true;
}

const std::string& ImageResolver::resolve(const std::string& key) {
    auto found = cache_.find(key);
    if (found != cache_.end())
        return found->second;
    std::string path;
    if (isSafeKey(key)) {
        std::error_code ec;
        const std::string base = folder_ + "/" + key;
        if (hasExtension(key)) {
            if (std::filesystem::is_regular_file(base, ec))
                path = base;
        } else {
            for (const char* ext : EXTENSIONS) {
                if (std::filesystem::is_regular_file(base + ext, ec)) {
                    path = base + ext;
                    break;
                }
            }
        }
    }
    // Misses are cached as "" too, so a file added later is not noticed. Adding entries does not
    // move existing ones, so returned references stay valid.
    return cache_.emplace(key, std::move(path)).first->second;
}

std::string ImageResolver::describeMissing(const std::string& key) const {
    if (!isSafeKey(key))
        return "'" + key + "' (not a path inside the assets folder " + folder_ + ")";
    if (hasExtension(key))
        return "'" + key + "' (no file " + folder_ + "/" + key + ")";
    return "'" + key + "' (no file " + folder_ + "/" + key + ".svg, .png, .jpg or .jpeg)";
}

} // namespace tonvale::desktop
