// What the network costs the main thread per frame, and what a thumbnail costs the decoder's
// worker: poll() with nothing in flight and with requests waiting on a silent loopback server,
// a download answered from the picture store, and one 480 x 360 JPEG decoded.
//
//   build/bench/net/bench_net --benchmark_time_unit=us --benchmark_repetitions=5

#include "platform/net/CurlHttp.h"
#include "platform/net/PictureDecoder.h"
#include "platform/net/PictureStore.h"

#include "LoopbackHttpServer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace tonvale;
using namespace tonvale::net;

namespace {

void BM_PollIdle(benchmark::State& state) {
    PictureStore pictures;
    CurlHttp http("http://127.0.0.1:1", pictures);
    for (auto _ : state)
        http.poll();
}
BENCHMARK(BM_PollIdle);

// Requests sent and waiting for an answer that never comes: the frames of a slow network.
void BM_PollWaiting(benchmark::State& state) {
    LoopbackHttpServer server;
    server.on("/never", LoopbackHttpServer::Reply::neverAnswering());
    PictureStore pictures;
    CurlHttp http(server.baseUrl(), pictures);
    std::vector<scene::Request<HttpResponse>> waiting;
    for (int i = 0; i < state.range(0); ++i)
        waiting.push_back(http.get(server.url("/never")));
    while (server.requests().size() < std::size_t(state.range(0)))
        http.poll(10);
    for (auto _ : state)
        http.poll();
    state.counters["transfers"] = double(http.transfers());
}
BENCHMARK(BM_PollWaiting)->Arg(1)->Arg(20);

// A second download of a picture still in the store: no transfer, completed at the next poll.
void BM_DownloadFromTheStore(benchmark::State& state) {
    PictureStore pictures;
    auto p = std::make_shared<PictureStore::Picture>();
    p->width = 480;
    p->height = 360;
    p->argb.assign(480 * 360, 0xFF808080);
    const std::string url = "http://pictures.invalid/vi/abc/0.jpg";
    pictures.put(PictureStore::keyFor(url), p);
    CurlHttp http("http://127.0.0.1:1", pictures);
    for (auto _ : state) {
        auto r = http.getImage(url);
        http.poll();
        benchmark::DoNotOptimize(r.result().width);
    }
}
BENCHMARK(BM_DownloadFromTheStore);

// A video thumbnail's size, with detail in it so that it does not compress to nothing.
std::string thumbnailJpeg() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 480, 360, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 480; ++x)
            reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) +
                                             y * s->pitch)[x] =
                0xFF000000u | std::uint32_t((x * 7) & 255) << 16 |
                std::uint32_t((y * 5) & 255) << 8 | std::uint32_t((x ^ y) & 255);
    std::vector<char> buffer(4 << 20);
    SDL_RWops* rw = SDL_RWFromMem(buffer.data(), int(buffer.size()));
    IMG_SaveJPG_RW(s, rw, 0, 85);
    const Sint64 size = SDL_RWtell(rw);
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    return std::string(buffer.data(), std::size_t(size));
}

void BM_DecodeThumbnail(benchmark::State& state) {
    const std::string jpeg = thumbnailJpeg();
    for (auto _ : state) {
        auto r = PictureDecoder::decodeNow(jpeg);
        benchmark::DoNotOptimize(r.picture);
    }
    state.counters["jpeg_bytes"] = double(jpeg.size());
}
BENCHMARK(BM_DecodeThumbnail);

} // namespace

BENCHMARK_MAIN();
