#pragma once
// PictureCache: turns picture files into pixels off the main thread, and keeps the pixels on
// disk so that a later launch decodes nothing.
//
// A request names a file and a pixel size (0 x 0: the picture's natural size); worker threads
// rasterise SVG at that size, stretched to fill it as it is shown (PNG and JPEG load at their
// own size) and hand the result back through takeReady(), which the main thread polls to make textures. Each result is also
// written to the cache folder, named by a hash of the file's contents and the size, so an
// edited picture is rasterised afresh and an unchanged one never again. Cache files are
// written atomically and carry their size and a checksum: a corrupt or truncated one is
// ignored and written again.
//
// The cache folder: $TONVALE_CACHE_DIR, else $XDG_CACHE_HOME/tonvale, else ~/.cache/tonvale;
// "" keeps nothing on disk. Every public function is for the main thread.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>

struct SDL_Thread;
#include <vector>

namespace tonvale::desktop {

class PictureCache {
  public:
    struct Raster {
        std::string path;
        int requestWidth = 0; // as asked (0 x 0: natural size)
        int requestHeight = 0;
        int width = 0; // of the pixels: the asked size (an SVG without a view box keeps its aspect)
        int height = 0;
        int naturalWidth = 0; // the picture's own size
        int naturalHeight = 0;
        bool vector = false;
        bool opaque = false;               // every pixel has full alpha (drawn without blending)
        std::vector<std::uint32_t> pixels; // ARGB8888 rows, top first; empty when it failed
        std::string error;                 // why it failed
    };
    struct Stats {
        int rasterised = 0; // decoded from the picture file
        int fromDisk = 0;   // read back from the cache folder
    };

    // `folder`: where to keep rasters ("" for nowhere). `threads`: workers, at least 1.
    explicit PictureCache(std::string folder = defaultFolder(), int threads = defaultThreads());
    ~PictureCache();
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // Asks for `path` at `width` x `height` pixels; a repeated request is ignored until its
    // result was taken.
    void request(const std::string& path, int width, int height);
    // True while a request is waiting or being worked on.
    bool busy() const;
    // True when results wait to be taken.
    bool hasReady() const;
    // Blocks until every request made so far is done.
    void waitIdle();
    // Moves the finished results into `out` (appended).
    void takeReady(std::vector<Raster>& out);

    const std::string& folder() const { return folder_; }
    Stats stats() const;

    static std::string defaultFolder();
    static int defaultThreads();
    // The cache file's name for a picture's contents hash and a requested size.
    static std::string fileName(std::uint64_t contentsHash, int width, int height);
    // True for a picture drawn from a vector file (".svg", in any case): rasterised at any size.
    static bool isVectorFile(const std::string& path);

  private:
    using Key = std::tuple<std::string, int, int>;
    void work();
    Raster produce(const Key& key);
    bool readCached(const std::string& file, std::uint64_t contents, Raster& r) const;
    void writeCached(const std::string& file, std::uint64_t contents, const Raster& r) const;

    std::string folder_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Key> queue_;
    std::map<Key, bool> asked_; // requested and not yet taken
    std::vector<Raster> ready_;
    int working_ = 0;
    bool stopping_ = false;
    Stats stats_;
    std::vector<SDL_Thread*> workers_;
};

} // namespace tonvale::desktop
