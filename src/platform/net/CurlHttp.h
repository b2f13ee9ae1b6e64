#pragma once
// CurlHttp: the Http of the app, on libcurl's multi interface. Nothing blocks: the frame loop
// calls poll() once a frame, which moves every transfer on and completes, on the main thread,
// the requests whose transfers ended. A routine awaiting one resumes on the frame after.
//
// Every transfer has a connect time-out, a total time-out and a size limit (a larger body is a
// failure, abandoned as soon as it passes the limit). TLS peers are verified (libcurl's
// defaults, never turned off). Redirects are followed a few times, and only to http or https;
// the protocols are http and https, and file when the content server itself is a folder (the
// packaged catalogue is read as file:// URLs): addresses that came from a server on the web
// (an icon's) never read this machine's files.
// A request whose every copy was dropped (its routine stopped) is abandoned at the next poll:
// its transfer is removed, which closes its connection, and nothing is completed.
//
// Pictures: the downloaded bytes are decoded on a worker (PictureDecoder) and put into the
// PictureStore under a key made from the URL; that key is the HttpImage's imageKey. A picture
// still in the store is not downloaded again. Main thread only.

#include "platform/Http.h"
#include "platform/net/PictureDecoder.h"
#include "platform/net/PictureStore.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tonvale::net {

class CurlHttp final : public Http {
  public:
    struct Limits {
        std::chrono::milliseconds connectTimeout{10'000};
        std::chrono::milliseconds totalTimeout{30'000};
        // A catalogue page or a song is a few kilobytes, a thumbnail tens of them.
        std::size_t maxBodyBytes = 4u << 20;
        int maxRedirects = 5;
    };

    // `serviceBaseUrl`: the content server, for isReachable() and whether file:// URLs may be
    // read (an empty one or a file:// one: the packaged catalogue). `pictures` must outlive
    // this.
    CurlHttp(std::string serviceBaseUrl, PictureStore& pictures);
    CurlHttp(std::string serviceBaseUrl, PictureStore& pictures, Limits limits);
    ~CurlHttp() override; // abandons whatever is in flight
    CurlHttp(const CurlHttp&) = delete;
    CurlHttp& operator=(const CurlHttp&) = delete;

    scene::Request<HttpResponse> get(const std::string& url) override;
    scene::Request<HttpImage> getImage(const std::string& url) override;
    bool isReachable() const override;

    // Once a frame: drops abandoned requests, moves the transfers on, completes what ended.
    // `waitMs` > 0 first waits up to that long for network or decoder activity (tests; the
    // frame loop passes 0 and never waits).
    void poll(int waitMs = 0);
    // Nothing in flight: no transfer, no picture being decoded, no completion due.
    bool idle() const;
    std::size_t transfers() const { return transfers_.size(); }

    // Applies to requests made from now on.
    void setLimits(const Limits& limits) { limits_ = limits; }
    const Limits& limits() const { return limits_; }

  private:
    struct Transfer;
    struct Decoding {
        std::string url;
        scene::RequestCompleter<HttpImage> image;
    };

    // Starts libcurl and the picture decoder on the first request.
    void open();
    Transfer& start(const std::string& url);
    void finish(Transfer& t, int curlCode);
    void dropAbandoned();
    void collectPictures();
    void remove(Transfer& t);
    static std::size_t receive(char* data, std::size_t size, std::size_t count, void* user);

    std::string baseUrl_;
    bool readsFiles_ = false;
    PictureStore& pictures_;
    Limits limits_;
    void* multi_ = nullptr; // CURLM
    std::map<void*, std::unique_ptr<Transfer>> transfers_; // by easy handle
    std::map<std::uint64_t, Decoding> decoding_;            // by job id
    std::uint64_t nextJob_ = 1;
    // Completions that need no transfer (a picture in the store, a URL refused at once), run
    // at the next poll so that every request completes in the frame loop.
    std::vector<std::function<void()>> due_;
    std::vector<PictureDecoder::Result> decoded_;
    std::unique_ptr<PictureDecoder> decoder_; // last: its worker wakes multi_
};

} // namespace tonvale::net
