// The picture cache: rasters made on the workers, kept on disk by contents and size, read back
// by a later cache, and made again when the file on disk is damaged or the picture changed.
#include "platform/desktop/PictureCache.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

using tonvale::desktop::PictureCache;

namespace {

// Drives the picture cache from outside: each test writes small SVG files into a temporary folder,
// asks for rasters through fetch and checks pixels, sizes, errors and counters. A later launch is
// played by a second PictureCache on the same folder, so what it reads from disk can only have
// come from the first. The counters tell a raster made afresh from one read back, which the pixels
// alone could not. The last test checks how the default cache folder follows from environment
// variables, which it sets and restores through a small guard class.
class PictureCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // 8 x 8: the upper half red, the lower half blue.
        write("halves.svg", "<rect width='8' height='4' fill='#f00'/>"
                            "<rect y='4' width='8' height='4' fill='#00f'/>");
    }
    // The size given here is also the view box, which is what lets the picture stretch to another
    // size. The stream is a temporary, so the file is closed and complete when the statement ends.
    void write(const std::string& name, const std::string& body, int w = 8, int h = 8) {
        std::ofstream(dir / name) << "<svg xmlns='http://www.w3.org/2000/svg' width='" << w
                                  << "' height='" << h << "' viewBox='0 0 " << w << " " << h << "'>"
                                  << body << "</svg>";
    }
    // One request, waited for.
    static PictureCache::Raster fetch(PictureCache& cache, const std::string& path, int w, int h) {
        // The raster is made on a worker, so the order matters: ask, wait until the workers are
        // done, then collect. Taking earlier could find nothing.
        cache.request(path, w, h);
        cache.waitIdle();
        std::vector<PictureCache::Raster> out;
        cache.takeReady(out);
        // A failed picture must also give one result, with its error set. ASSERT_EQ cannot be used
        // in a function that returns a value, hence the check for an empty list below.
        EXPECT_EQ(out.size(), 1u);
        return out.empty() ? PictureCache::Raster{} : std::move(out.front());
    }
    static std::uint32_t pixel(const PictureCache::Raster& r, int x, int y) {
        // Rows follow each other without padding: in a raster 20 wide, pixel (10, 2) is element 2
        // * 20 + 10 = 50. Nothing checks the range, so x and y must lie inside the raster.
        return r.pixels[std::size_t(y) * std::size_t(r.width) + std::size_t(x)];
    }
    std::vector<std::filesystem::path> cacheFiles() const {
        std::vector<std::filesystem::path> files;
        // Throws if the folder does not exist, and gives the files in no particular order, so
        // front() is only meaningful when there is a single file.
        for (const auto& e : std::filesystem::directory_iterator(dir / "cache"))
            files.push_back(e.path());
        return files;
    }

    TempFolder dir;
};

// Pixels are 0xAARRGGBB: alpha in the top byte, then red, green and blue.
constexpr std::uint32_t RED = 0xffff0000, BLUE = 0xff0000ff;

TEST_F(PictureCacheTest, RastersAtTheAskedSizeAndALaterLaunchReadsThemBack) {
    std::vector<std::uint32_t> first;
    {
        PictureCache cache(dir / "cache", 2);
        const auto r = fetch(cache, dir / "halves.svg", 20, 20);
        ASSERT_TRUE(r.error.empty()) << r.error;
        ASSERT_EQ(r.width, 20);
        ASSERT_EQ(r.height, 20);
        // The halves meet at row 10 of 20, so rows 2 and 17 lie well away from any blended edge.
        EXPECT_EQ(pixel(r, 10, 2), RED);
        EXPECT_EQ(pixel(r, 10, 17), BLUE);
        EXPECT_TRUE(r.opaque);
        EXPECT_EQ(cache.stats().rasterised, 1);
        first = r.pixels;
    }
    ASSERT_EQ(cacheFiles().size(), 1u);
    // The name is 16 characters followed by the size, so two sizes of one picture get separate
    // files.
    EXPECT_EQ(cacheFiles().front().filename().string().substr(16), "-20x20.px");

    PictureCache again(dir / "cache", 2);
    const auto r = fetch(again, dir / "halves.svg", 20, 20);
    EXPECT_EQ(again.stats().rasterised, 0);
    EXPECT_EQ(again.stats().fromDisk, 1);
    EXPECT_EQ(r.pixels, first);
    EXPECT_TRUE(r.opaque);

    // Another size is another raster.
    const auto small = fetch(again, dir / "halves.svg", 4, 4);
    EXPECT_EQ(again.stats().rasterised, 1);
    EXPECT_EQ(small.width, 4);
}

TEST_F(PictureCacheTest, ADamagedCacheFileIsIgnoredAndWrittenAgain) {
    const struct {
        const char* what;
        // Changes the file's bytes in place. The cases cover wrong lengths, both shorter and
        // longer, and also single flipped bits that leave the length as it was, which only a look
        // at the contents can notice.
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"truncated", [](std::string& b) { b.resize(b.size() / 2); }},
        {"header only", [](std::string& b) { b.resize(48); }},
        {"empty", [](std::string& b) { b.clear(); }},
        {"a pixel changed", [](std::string& b) { b[b.size() - 3] ^= 0x40; }},
        {"a longer file", [](std::string& b) { b += "tail"; }},
        {"another format", [](std::string& b) { b[0] ^= 1; }},
    };
    std::vector<std::uint32_t> good;
    {
        PictureCache cache(dir / "cache", 1);
        good = fetch(cache, dir / "halves.svg", 16, 16).pixels;
    }
    // Only one picture at one size was fetched, so this is its file. Each case damages the copy
    // rewritten by the case before, so damage does not add up.
    const std::string file = cacheFiles().front();
    for (const auto& c : cases) {
        std::string bytes;
        {
            std::ifstream in(file, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        c.damage(bytes);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

        PictureCache cache(dir / "cache", 1);
        const auto r = fetch(cache, dir / "halves.svg", 16, 16);
        EXPECT_EQ(cache.stats().rasterised, 1) << c.what;
        EXPECT_EQ(r.pixels, good) << c.what;
        // ... and the rewritten file serves the next launch.
        PictureCache next(dir / "cache", 1);
        // The cache above is still alive here, so its file must be complete on disk once waitIdle
        // has returned, not just when the cache is destroyed.
        EXPECT_EQ(fetch(next, dir / "halves.svg", 16, 16).pixels, good) << c.what;
        EXPECT_EQ(next.stats().fromDisk, 1) << c.what;
    }
}

TEST_F(PictureCacheTest, AnEditedPictureIsRasterisedAfresh) {
    {
        PictureCache cache(dir / "cache", 1);
        EXPECT_EQ(pixel(fetch(cache, dir / "halves.svg", 8, 8), 4, 1), RED);
    }
    // Same path and same dimensions, only the contents differ: a cache that went by name and size
    // would return the old red raster.
    write("halves.svg", "<rect width='8' height='8' fill='#0f0'/>");
    PictureCache cache(dir / "cache", 1);
    EXPECT_EQ(pixel(fetch(cache, dir / "halves.svg", 8, 8), 4, 1), 0xff00ff00);
    EXPECT_EQ(cache.stats().rasterised, 1);
}

TEST_F(PictureCacheTest, AVectorPictureIsStretchedToFillTheAskedSize) {
    PictureCache cache("", 1);
    // 8 x 8 halves at 24 x 6: red rows 0..2, blue rows 3..5, every column filled.
    const auto wide = fetch(cache, dir / "halves.svg", 24, 6);
    ASSERT_EQ(wide.width, 24);
    ASSERT_EQ(wide.height, 6);
    // Both outer columns and the middle. Had the picture kept its aspect it would be 6 pixels wide
    // in the 24, leaving columns 0 and 23 empty.
    for (int x : {0, 12, 23}) {
        EXPECT_EQ(pixel(wide, x, 1), RED) << x;
        EXPECT_EQ(pixel(wide, x, 4), BLUE) << x;
    }
    // Attributes in any order and quoting, the root after a prologue, a stroke width that is
    // not the picture's width: a left quarter that stays the left quarter when stretched.
    std::ofstream(dir / "quarter.svg")
        << "<?xml version=\"1.0\"?>\n<!-- art -->\n<svg viewBox=\"0 0 40 10\"\n height=\"10\" "
           "preserveAspectRatio='xMidYMid meet' xmlns='http://www.w3.org/2000/svg' width='40'>"
           "<rect width='10' height='10' fill='#f00' stroke-width='1'/></svg>";
    // The rectangle covers 10 of 40 units, so columns 0..4 of 20. Row 19 shows that the height is
    // filled too; at its own aspect the picture would be only 5 rows high.
    const auto q = fetch(cache, dir / "quarter.svg", 20, 20);
    ASSERT_EQ(q.width, 20);
    ASSERT_EQ(q.height, 20);
    EXPECT_EQ(pixel(q, 2, 10), RED);
    EXPECT_EQ(pixel(q, 2, 19), RED);
    EXPECT_EQ(pixel(q, 10, 10) >> 24, 0u);
    // Without a view box the drawing cannot follow a new size: it keeps its aspect.
    std::ofstream(dir / "plain.svg") << "<svg xmlns='http://www.w3.org/2000/svg' width='8' "
                                        "height='8'><rect width='8' height='8' fill='#f00'/></svg>";
    // The smaller factor wins: min(16 / 8, 8 / 8) = 1, so the raster is 8 x 8. Callers must use
    // the size that comes back, not the one they asked for.
    const auto plain = fetch(cache, dir / "plain.svg", 16, 8);
    EXPECT_EQ(plain.width, 8);
    EXPECT_EQ(plain.height, 8);
}

TEST_F(PictureCacheTest, NaturalSizesTransparencyAndFailures) {
    PictureCache cache(dir / "cache", 1);
    write("wide.svg", "<rect width='10' height='20' fill='#fff'/>", 40, 20);
    // A request for 0 x 0 asks for the natural size only.
    const auto natural = fetch(cache, dir / "wide.svg", 0, 0);
    EXPECT_EQ(natural.naturalWidth, 40);
    EXPECT_EQ(natural.naturalHeight, 20);
    EXPECT_TRUE(natural.pixels.empty()) << "a vector picture's natural size needs no pixels";
    // The rectangle fills 10 of the 40 columns, and the rest stays transparent.
    EXPECT_FALSE(fetch(cache, dir / "wide.svg", 40, 20).opaque);

    std::ofstream(dir / "broken.svg") << "this is not a picture";
    const auto broken = fetch(cache, dir / "broken.svg", 8, 8);
    EXPECT_NE(broken.error.find(dir / "broken.svg"), std::string::npos) << broken.error;
    const auto missing = fetch(cache, dir / "missing.svg", 8, 8);
    EXPECT_NE(missing.error.find(dir / "missing.svg"), std::string::npos) << missing.error;
    // The two files belong to the 0 x 0 and the 40 x 20 request for wide.svg.
    EXPECT_EQ(cacheFiles().size(), 2u) << "failures leave nothing on disk";

    // Without a cache folder it still rasterises.
    PictureCache memoryOnly("", 1);
    EXPECT_EQ(pixel(fetch(memoryOnly, dir / "halves.svg", 8, 8), 4, 6), BLUE);
}

// Sets environment variables for one test and puts the old values back.
class Environment {
  public:
    void set(const char* name, const char* value) {
        // Only the first call for a name saves its value, so setting it twice still restores what
        // was there before the test.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            // An unset variable is kept as nullopt, apart from one set to an empty string. The
            // text is copied because setenv may invalidate the pointer from getenv.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~Environment() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(PictureCacheFolder, ComesFromTheEnvironment) {
    const struct {
        // In these three columns nullptr means unset, which differs from empty: an empty own
        // folder gives an empty result, while an unset one falls through to the XDG folder, then
        // to the home folder. A relative XDG path is passed over.
        const char* own;
        const char* xdg;
        const char* home;
        std::string folder;
    } cases[] = {
        {"/tmp/own", "/xdg", "/home/u", "/tmp/own"},
        {"", "/xdg", "/home/u", ""}, // set and empty: nothing on disk
        {nullptr, "/xdg", "/home/u", "/xdg/tonvale"},
        {nullptr, "relative", "/home/u", "/home/u/.cache/tonvale"},
        {nullptr, nullptr, "/home/u", "/home/u/.cache/tonvale"},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so the old values are back before the next one starts.
        Environment env;
        env.set("TONVALE_CACHE_DIR", c.own);
        env.set("XDG_CACHE_HOME", c.xdg);
        env.set("HOME", c.home);
        EXPECT_EQ(PictureCache::defaultFolder(), c.folder)
            << (c.own ? c.own : "-") << " " << (c.xdg ? c.xdg : "-");
    }
}

} // namespace
