/*
 * Turns relative resource names into files under one assets root and reads them whole, as raw
 * bytes or decoded samples. A lookup picks the root, checks the name, tries the extensions in
 * order and reads the first regular file that matches. Sample loading has two steps: locateSample
 * needs the root, while loadSampleFile works from the file it found and uses the name for decoding
 * and messages. The root is worked out again on each call, and a missing or unreadable file ends
 * in a ResourceError.
 */
#include "platform/audio/Resources.h"

#include "platform/audio/AudioError.h"
#include "platform/audio/WavDecoder.h"

#include "platform/Platform.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

#if defined(__linux__)
#include <unistd.h>
#endif

namespace tonvale {

namespace fs = std::filesystem;

namespace {

fs::path executableDir() {
#if defined(__linux__)
    char buf[4096];
    // readlink adds no terminator, so one byte is held back for the one written below.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) {
        buf[n] = '\0';
        return fs::path(buf).parent_path();
    }
#endif
    return fs::current_path();
}

// Resource paths are relative and stay inside the root: no absolute paths, no "..".
bool isSafe(std::string_view path) {
    if (path.empty())
        return false;
    const fs::path p(path);
    // Joining paths drops the left side when the right one is absolute, so such a name would
    // replace the root.
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory())
        return false;
    // Compares whole components: "a..b" passes, "a/../b" is refused although it would end up
    // inside the root.
    for (const auto& part : p)
        if (part == "..")
            return false;
    return true;
}

std::vector<std::uint8_t> readWhole(const fs::path& file, std::string_view path) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw ResourceError(std::string(path), "cannot open " + file.string());
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // tellg reports failure as -1, which the cast to size_t below would turn into a huge size.
    if (size < 0)
        throw ResourceError(std::string(path), "cannot read " + file.string());
    in.seekg(0, std::ios::beg);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size))
        throw ResourceError(std::string(path), "cannot read " + file.string());
    return bytes;
}

} // namespace

// The base is initialised before the member, so the message is built before path is moved from.
ResourceError::ResourceError(std::string path, const std::string& why)
    : std::runtime_error("resource '" + path + "': " + why), path_(std::move(path)) {}

fs::path Resources::root() {
    const std::string& fixed = platform().assetsDir;
    return fixed.empty() ? assetsRoot() : fs::path(fixed);
}

fs::path Resources::assetsRoot() {
    // Makes the path absolute and folds ".." by text alone: /opt/x/bin/../assets becomes
    // /opt/x/assets. The loop stops at one character so that "/" survives.
    const auto clean = [](const fs::path& p) {
        std::error_code ec;
        const fs::path absolute = fs::absolute(p, ec);
        std::string s = (ec ? p : absolute).lexically_normal().string();
        while (s.size() > 1 && s.back() == '/')
            s.pop_back();
        return fs::path(s);
    };
    // Taken without checking that the directory exists; a variable set to nothing counts as unset.
    if (const char* env = std::getenv("TONVALE_ASSETS_DIR"); env && *env)
        return clean(env);
    std::error_code ec;
    const fs::path besideBuild = executableDir() / ".." / "assets";
    if (fs::is_directory(besideBuild, ec))
        return clean(besideBuild);
    // An installed program reads its own prefix's assets, even while the build tree it came
    // from is still there.
    const fs::path installed = executableDir() / ".." / "share" / "tonvale" / "assets";
    if (fs::is_directory(installed, ec))
        return clean(installed);
#ifdef TONVALE_BUILD_ASSETS_DIR
    if (const fs::path built(TONVALE_BUILD_ASSETS_DIR); fs::is_directory(built, ec))
        return clean(built);
#endif
    // No candidate exists: the installed location is still returned, so later errors name it.
    return clean(installed);
}

std::optional<fs::path> Resources::find(std::string_view path,
                                        const std::vector<std::string>& extensions) {
    return findUnder(root(), path, extensions);
}

std::optional<fs::path> Resources::findUnder(const fs::path& root, std::string_view path,
                                             const std::vector<std::string>& extensions) {
    if (!isSafe(path))
        return std::nullopt;
    // The extension is appended, not substituted: "kit.v2" with ".wav" looks for "kit.v2.wav". The
    // first match wins.
    for (const auto& ext : extensions) {
        fs::path candidate = root / fs::path(std::string(path) + ext);
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec))
            return candidate;
    }
    return std::nullopt;
}

audio::SamplePtr Resources::loadSample(std::string_view path) {
    return loadSampleFile(locateSample(root(), path), path);
}

fs::path Resources::locateSample(const fs::path& root, std::string_view path) {
    const auto file = findUnder(root, path, {".wav"});
    if (!file)
        throw ResourceError(std::string(path), "no such sample (looked for " +
                                                   (root / (std::string(path) + ".wav")).string() +
                                                   ")");
    return *file;
}

audio::SamplePtr Resources::loadSampleFile(const fs::path& file, std::string_view path) {
    const auto bytes = readWhole(file, path);
    try {
        return audio::WavDecoder::decode(bytes, std::string(path));
    } catch (const audio::AudioFormatError& e) {
        throw ResourceError(std::string(path), e.what());
    }
}

std::vector<std::uint8_t> Resources::loadBytes(std::string_view path) {
    // The empty extension comes last, so a name that already has its extension is found as it
    // stands, after the longer forms have failed.
    const auto file = find(path, {".mid", ".midi", ".bytes", ".json", ".txt", ""});
    if (!file)
        throw ResourceError(std::string(path), "no such resource under " + root().string());
    return readWhole(*file, path);
}

} // namespace tonvale
