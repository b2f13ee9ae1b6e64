#include "platform/desktop/PictureCache.h"

#include "platform/Cores.h"
#include "platform/Files.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace tonvale::desktop {

namespace {

// Cache file: a header of 32-bit words, the contents hash, the pixels' checksum, then the
// pixels. The magic number also tells a file of another byte order apart.
constexpr std::uint32_t MAGIC = 0x58505654; // "TVPX"
constexpr std::uint32_t VERSION = 4; // 3: vector rasters fill the asked size; 4: word checksum
struct Header {
    std::uint32_t magic, version, width, height, naturalWidth, naturalHeight, vector, opaque;
    std::uint64_t contentsHash, pixelsHash;
};
static_assert(sizeof(Header) == 48);

std::uint64_t fnv1a(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (std::size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 0x100000001b3ULL;
    return h;
}

// The pixels' checksum, read a word at a time in four independent lanes so that it keeps up
// with the disk: every step is a bijection of a lane's state, so one changed word always
// changes the sum. Tails shorter than a word go byte by byte.
std::uint64_t pixelsChecksum(const void* data, std::size_t n) {
    constexpr std::uint64_t PRIME = 0x100000001b3ULL;
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint64_t lane[4] = {0xcbf29ce484222325ULL, 0x84222325cbf29ce4ULL, 0x9e3779b97f4a7c15ULL,
                             0xc2b2ae3d27d4eb4fULL};
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        for (int k = 0; k < 4; ++k) {
            std::uint64_t word;
            std::memcpy(&word, p + i + 8 * k, 8);
            lane[k] = (lane[k] ^ word) * PRIME;
            lane[k] ^= lane[k] >> 32;
        }
    }
    std::uint64_t h = n;
    for (std::uint64_t l : lane)
        h = (h ^ l) * PRIME;
    for (; i < n; ++i)
        h = (h ^ p[i]) * PRIME;
    return h;
}

// The pixels of any surface as ARGB8888 rows.
bool copyPixels(SDL_Surface* surface, std::vector<std::uint32_t>& out) {
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb)
        return false;
    out.resize(std::size_t(argb->w) * std::size_t(argb->h));
    for (int y = 0; y < argb->h; ++y)
        std::memcpy(out.data() + std::size_t(y) * std::size_t(argb->w),
                    static_cast<const char*>(argb->pixels) + std::size_t(y) * argb->pitch,
                    std::size_t(argb->w) * 4);
    SDL_FreeSurface(argb);
    return true;
}

// The SVG text with its root element sized to exactly width x height pixels and its view box
// stretched to fill them, so the rasteriser (which keeps the aspect of the size it finds) draws
// the picture the way it is shown: stretched to its rectangle, one raster pixel per screen
// pixel, instead of a raster of its own aspect that every frame has to resample. Empty when the
// root element has no view box (its drawing would not follow the new size) or cannot be read.
std::string stretchedSvg(const std::string& text, int width, int height) {
    std::size_t at = 0;
    while ((at = text.find("<svg", at)) != std::string::npos) {
        const char next = at + 4 < text.size() ? text[at + 4] : '\0';
        if (next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '>' ||
            next == '/')
            break;
        at += 4;
    }
    if (at == std::string::npos)
        return {};
    std::string tag = "<svg";
    bool viewBox = false;
    std::size_t i = at + 4;
    auto space = [&](std::size_t k) {
        return k < text.size() && std::isspace(static_cast<unsigned char>(text[k]));
    };
    for (;;) {
        while (space(i))
            ++i;
        if (i >= text.size())
            return {};
        if (text[i] == '>' || text[i] == '/')
            break;
        const std::size_t nameStart = i;
        while (i < text.size() && text[i] != '=' && text[i] != '>' && !space(i))
            ++i;
        const std::string name = text.substr(nameStart, i - nameStart);
        while (space(i))
            ++i;
        if (i >= text.size() || text[i] != '=')
            return {};
        ++i;
        while (space(i))
            ++i;
        if (i >= text.size() || (text[i] != '"' && text[i] != '\''))
            return {};
        const std::size_t close = text.find(text[i], i + 1);
        if (close == std::string::npos)
            return {};
        if (name == "viewBox")
            viewBox = true;
        if (name != "width" && name != "height" && name != "preserveAspectRatio") {
            tag += ' ';
            tag.append(text, nameStart, close + 1 - nameStart);
        }
        i = close + 1;
    }
    if (!viewBox)
        return {};
    tag += " width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
           "\" preserveAspectRatio=\"none\"";
    return text.substr(0, at) + tag + text.substr(i);
}

} // namespace

bool PictureCache::isVectorFile(const std::string& path) {
    auto dot = path.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return ext == ".svg";
}

std::string PictureCache::defaultFolder() {
    if (const char* env = std::getenv("TONVALE_CACHE_DIR"))
        return env; // set but empty: no disk cache
    // Only an absolute XDG folder counts; a relative one would land wherever the app started.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/')
        return std::string(xdg) + "/tonvale";
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return std::string(home) + "/.cache/tonvale";
    return "";
}

int PictureCache::defaultThreads() {
    // One core stays for the main thread (and the audio thread).
    return std::clamp(usableCores() - 1, 1, 4);
}

std::string PictureCache::fileName(std::uint64_t contentsHash, int width, int height) {
    char name[64];
    std::snprintf(name, sizeof name, "%016llx-%dx%d.px", (unsigned long long)contentsHash, width,
                  height);
    return name;
}

PictureCache::PictureCache(std::string folder, int threads) : folder_(std::move(folder)) {
    // The decoders load on first use, which is not safe from two threads at once.
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    if (!folder_.empty() && !files::createFolders(folder_))
        folder_.clear(); // an unwritable cache folder only costs the second launch its speed
    // SDL's own threads: the decoders keep their error texts in SDL's per-thread storage,
    // which SDL frees only when a thread it started ends.
    for (int i = 0; i < std::max(1, threads); ++i) {
        SDL_Thread* t = SDL_CreateThread(
            [](void* self) {
                static_cast<PictureCache*>(self)->work();
                return 0;
            },
            "pictures", this);
        if (t)
            workers_.push_back(t); // none at all: request() rasterises on the spot
    }
}

PictureCache::~PictureCache() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    for (SDL_Thread* t : workers_)
        SDL_WaitThread(t, nullptr);
}

void PictureCache::request(const std::string& path, int width, int height) {
    Key key{path, width, height};
    {
        std::lock_guard lock(mutex_);
        if (!asked_.emplace(key, true).second)
            return;
        if (!workers_.empty()) {
            queue_.push_back(std::move(key));
            wake_.notify_one();
            return;
        }
    }
    Raster r = produce(key);
    std::lock_guard lock(mutex_);
    ready_.push_back(std::move(r));
}

bool PictureCache::busy() const {
    std::lock_guard lock(mutex_);
    return !queue_.empty() || working_ > 0;
}

bool PictureCache::hasReady() const {
    std::lock_guard lock(mutex_);
    return !ready_.empty();
}

void PictureCache::waitIdle() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return queue_.empty() && working_ == 0; });
}

void PictureCache::takeReady(std::vector<Raster>& out) {
    std::lock_guard lock(mutex_);
    for (Raster& r : ready_) {
        asked_.erase(Key{r.path, r.requestWidth, r.requestHeight});
        out.push_back(std::move(r));
    }
    ready_.clear();
}

PictureCache::Stats PictureCache::stats() const {
    std::lock_guard lock(mutex_);
    return stats_;
}

void PictureCache::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_)
            return;
        Key key = std::move(queue_.front());
        queue_.pop_front();
        ++working_;
        lock.unlock();
        Raster r = produce(key);
        lock.lock();
        --working_;
        ready_.push_back(std::move(r));
        done_.notify_all();
    }
}

PictureCache::Raster PictureCache::produce(const Key& key) {
    Raster r;
    std::tie(r.path, r.requestWidth, r.requestHeight) = key;
    r.vector = isVectorFile(r.path);
    const auto bytes = files::readWholeFile(r.path);
    if (!bytes) {
        r.error = "cannot read picture file '" + r.path + "'";
        return r;
    }
    const std::uint64_t contents = fnv1a(bytes->data(), bytes->size());
    // Natural-size requests of vector pictures only want the size.
    const bool sizeOnly = r.vector && r.requestWidth == 0 && r.requestHeight == 0;
    std::string file;
    if (!folder_.empty()) {
        file = folder_ + "/" + fileName(contents, r.requestWidth, r.requestHeight);
        if (readCached(file, contents, r)) {
            std::lock_guard lock(mutex_);
            ++stats_.fromDisk;
            return r;
        }
    }

    std::string stretched;
    if (r.vector && !sizeOnly)
        stretched = stretchedSvg(std::string(bytes->begin(), bytes->end()), r.requestWidth,
                                 r.requestHeight);
    SDL_RWops* rw = stretched.empty() ? SDL_RWFromConstMem(bytes->data(), int(bytes->size()))
                                      : SDL_RWFromConstMem(stretched.data(), int(stretched.size()));
    SDL_Surface* surface = nullptr;
    if (rw) {
        surface = r.vector && !sizeOnly ? IMG_LoadSizedSVG_RW(rw, r.requestWidth, r.requestHeight)
                                        : IMG_Load_RW(rw, 0);
        SDL_RWclose(rw);
    }
    if (!surface) {
        r.error = std::string(r.vector && !sizeOnly ? "cannot rasterise" : "cannot decode") +
                  " picture file '" + r.path + "': " + IMG_GetError();
        return r;
    }
    r.width = surface->w;
    r.height = surface->h;
    if (sizeOnly || !r.vector) {
        r.naturalWidth = surface->w;
        r.naturalHeight = surface->h;
    }
    const bool copied = sizeOnly || copyPixels(surface, r.pixels);
    SDL_FreeSurface(surface);
    r.opaque = !r.pixels.empty() && std::all_of(r.pixels.begin(), r.pixels.end(),
                                                [](std::uint32_t p) { return p >> 24 == 0xff; });
    if (!copied) {
        r.error = "cannot convert picture '" + r.path + "': " + SDL_GetError();
        return r;
    }
    {
        std::lock_guard lock(mutex_);
        ++stats_.rasterised;
    }
    if (!file.empty())
        writeCached(file, contents, r);
    return r;
}

bool PictureCache::readCached(const std::string& file, std::uint64_t contents, Raster& r) const {
    // The header first, then the pixels straight into the raster: a cached background is
    // several megabytes, and every launch reads it.
    std::ifstream in(file, std::ios::binary);
    Header h;
    if (!in.read(reinterpret_cast<char*>(&h), sizeof h))
        return false;
    if (h.magic != MAGIC || h.version != VERSION || h.contentsHash != contents || h.width > 16384 ||
        h.height > 16384)
        return false;
    const std::size_t count = std::size_t(h.width) * h.height;
    const bool sizeOnly = r.vector && r.requestWidth == 0 && r.requestHeight == 0;
    const std::size_t pixelBytes = sizeOnly ? 0 : count * 4;
    std::error_code ec;
    if (std::filesystem::file_size(file, ec) != sizeof(Header) + pixelBytes || ec)
        return false;
    std::vector<std::uint32_t> pixels(pixelBytes / 4);
    if (!in.read(reinterpret_cast<char*>(pixels.data()), std::streamsize(pixelBytes)) ||
        pixelsChecksum(pixels.data(), pixelBytes) != h.pixelsHash)
        return false;
    r.width = int(h.width);
    r.height = int(h.height);
    r.naturalWidth = int(h.naturalWidth);
    r.naturalHeight = int(h.naturalHeight);
    r.opaque = h.opaque != 0;
    r.pixels = std::move(pixels);
    return true;
}

void PictureCache::writeCached(const std::string& file, std::uint64_t contents,
                               const Raster& r) const {
    const std::size_t pixelBytes = r.pixels.size() * 4;
    std::vector<std::uint8_t> out(sizeof(Header) + pixelBytes);
    Header h{MAGIC,
             VERSION,
             std::uint32_t(r.width),
             std::uint32_t(r.height),
             std::uint32_t(r.naturalWidth),
             std::uint32_t(r.naturalHeight),
             r.vector ? 1u : 0u,
             r.opaque ? 1u : 0u,
             contents,
             pixelsChecksum(r.pixels.data(), pixelBytes)};
    std::memcpy(out.data(), &h, sizeof h);
    if (pixelBytes > 0) // a natural-size entry has no pixels (and no buffer to copy from)
        std::memcpy(out.data() + sizeof h, r.pixels.data(), pixelBytes);
    // A failed write leaves no file (or the old one) and only costs a later launch its speed.
    files::writeFileAtomic(file, out);
}

} // namespace tonvale::desktop
