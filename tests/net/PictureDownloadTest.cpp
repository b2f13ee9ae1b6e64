// Pictures over HTTP: decoded off the main thread into the store, refused when broken or
// oversized, served from the store the second time; the store's bound and its order.
#include "platform/net/CurlHttp.h"
#include "platform/net/PictureStore.h"

#include "HttpPump.h"
#include "LoopbackHttpServer.h"
#include "PictureFixtures.h"

#include <gtest/gtest.h>

namespace tonvale::net::test {
namespace {

using Reply = LoopbackHttpServer::Reply;

struct PictureDownloadTest : ::testing::Test {
    LoopbackHttpServer server;
    PictureStore pictures;
    CurlHttp http{server.baseUrl(), pictures, quickLimits()};

    HttpImage download(const std::string& path) {
        auto r = http.getImage(server.url(path));
        EXPECT_TRUE(pumpUntilDone(http, r)) << path << " never completed";
        return r.isDone() ? r.result() : HttpImage{};
    }
};

TEST_F(PictureDownloadTest, APngArrivesWithItsExactPixelsUnderItsKey) {
    // Three by two, one pixel half transparent.
    const std::vector<std::uint32_t> argb = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                             0xFFFFFFFF, 0xFF000000, 0x80808080};
    server.on("/icon.png", Reply(pngOf(3, 2, argb)));
    HttpImage image = download("/icon.png");
    ASSERT_TRUE(image.ok) << image.error;
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    auto stored = pictures.peek(image.imageKey);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->argb, argb);
    EXPECT_FALSE(stored->opaque);
}

TEST_F(PictureDownloadTest, AJpegArrivesWithItsColour) {
    server.on("/vi/abc/0.jpg", Reply(jpegOf(16, 8, 0xFFC86432)));
    HttpImage image = download("/vi/abc/0.jpg");
    ASSERT_TRUE(image.ok) << image.error;
    EXPECT_EQ(image.width, 16);
    EXPECT_EQ(image.height, 8);
    auto stored = pictures.peek(image.imageKey);
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->opaque);
    for (std::uint32_t p : stored->argb) {
        // Lossy: each channel within a few steps of 200, 100, 50.
        EXPECT_NEAR(int(p >> 16 & 255), 200, 6);
        EXPECT_NEAR(int(p >> 8 & 255), 100, 6);
        EXPECT_NEAR(int(p & 255), 50, 6);
    }
}

TEST_F(PictureDownloadTest, BrokenOrHugePicturesFailAndStoreNothing) {
    const std::string png = pngOf(8, 8, std::vector<std::uint32_t>(64, 0xFF336699));
    const std::string jpeg = jpegOf(8, 8, 0xFF336699);
    const struct {
        const char* path;
        Reply reply;
    } cases[] = {
        {"/text", Reply("<html>not a picture</html>")},
        {"/empty", Reply("")},
        {"/png-cut-in-half", Reply(png.substr(0, png.size() / 2))},
        {"/jpeg-cut-after-its-header", Reply(jpeg.substr(0, 40))},
        // Small files, but wider or taller than any picture the app shows.
        {"/wide-png", Reply(pngOf(5000, 1, std::vector<std::uint32_t>(5000, 0xFF336699)))},
        {"/tall-jpeg", Reply(jpegOf(8, 5000, 0xFF336699))},
        {"/missing", Reply(png, 404)},
    };
    for (const auto& c : cases) {
        server.on(c.path, c.reply);
        HttpImage image = download(c.path);
        EXPECT_FALSE(image.ok) << c.path;
        EXPECT_TRUE(image.imageKey.empty()) << c.path;
        EXPECT_FALSE(image.error.empty()) << c.path;
    }
    EXPECT_EQ(pictures.size(), 0u);
}

TEST_F(PictureDownloadTest, TheSecondDownloadOfAUrlComesFromTheStore) {
    server.on("/icon.png", Reply(pngOf(2, 2, std::vector<std::uint32_t>(4, 0xFF00FF00))));
    HttpImage first = download("/icon.png");
    HttpImage second = download("/icon.png");
    ASSERT_TRUE(first.ok && second.ok);
    EXPECT_EQ(second.imageKey, first.imageKey);
    EXPECT_EQ(second.width, 2);
    EXPECT_EQ(server.hits("/icon.png"), 1u);
    EXPECT_TRUE(http.idle());
}

PictureStore::Picture solid(int side) {
    PictureStore::Picture p;
    p.width = p.height = side;
    p.argb.assign(std::size_t(side * side), 0xFFFFFFFF);
    return p;
}

TEST(PictureStore, KeepsTheMostRecentlyUsedWithinItsBound) {
    const auto picture = std::make_shared<const PictureStore::Picture>(solid(2)); // 16 bytes
    PictureStore store(48);
    store.put("url:a", picture);
    store.put("url:b", picture);
    store.put("url:c", picture);
    store.find("url:a"); // used: now the most recent
    store.touch("url:b");
    store.put("url:d", picture);
    EXPECT_FALSE(store.contains("url:c")) << "the least recently used goes first";
    EXPECT_TRUE(store.contains("url:a") && store.contains("url:b") && store.contains("url:d"));
    EXPECT_EQ(store.bytes(), 48u);

    store.put("url:a", picture); // replacing counts once
    EXPECT_EQ(store.bytes(), 48u);
    EXPECT_FALSE(store.put("url:huge", std::make_shared<const PictureStore::Picture>(solid(4))))
        << "64 bytes never fit in 48";
    EXPECT_EQ(store.size(), 3u) << "and make nothing else go";
}

} // namespace
} // namespace tonvale::net::test
