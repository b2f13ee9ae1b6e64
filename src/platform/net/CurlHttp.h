#pragma once
// CurlHttp: the Http of the app, on libcurl's multi interface. Nothing blocks: the frame loop
// calls poll() once a frame, which moves every transfer on and completes, on the main thread,
// the requests whose transfers ended. A routine awaiting one resumes on the frame after.
//
// libcurl itself is in the online module (OnlineModule, CurlTransfers), opened on the first
// request: a run that never goes online never maps libcurl or its TLS stack. Without the
// module every request fails, saying why.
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
#include "platform/net/HttpTransfers.h"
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
    using Limits = HttpTransfers::Limits;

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
    std::size_t transfers() const { return pending_.size(); }

    // Applies to requests made from now on.
    void setLimits(const Limits& limits) { limits_ = limits; }
    const Limits& limits() const { return limits_; }

  private:
    struct Pending {
        std::string url;
        bool picture = false;
        scene::RequestCompleter<HttpResponse> response;
        scene::RequestCompleter<HttpImage> image;
        bool abandoned() const { return picture ? image.abandoned() : response.abandoned(); }
    };
    struct Decoding {
        std::string url;
        scene::RequestCompleter<HttpImage> image;
    };

    // Opens the online module and starts the picture decoder on the first request; false
    // when the module cannot be had.
    bool open();
    // A transfer for `p`, or its failure queued when there can be none.
    void start(Pending p);
    void fail(Pending p, const std::string& why);
    void finish(HttpTransfers::Finished& f);
    void dropAbandoned();
    void collectPictures();

    std::string baseUrl_;
    bool readsFiles_ = false;
    PictureStore& pictures_;
    Limits limits_;
    std::unique_ptr<HttpTransfers> transfers_;             // null until the first request
    std::map<std::uint64_t, Pending> pending_;             // by transfer id
    std::map<std::uint64_t, Decoding> decoding_;           // by job id
    std::uint64_t nextJob_ = 1;
    // Completions that need no transfer (a picture in the store, a URL refused at once), run
    // at the next poll so that every request completes in the frame loop.
    std::vector<std::function<void()>> due_;
    std::vector<HttpTransfers::Finished> finished_;
    std::vector<PictureDecoder::Result> decoded_;
    std::unique_ptr<PictureDecoder> decoder_; // last: its worker wakes transfers_
};

} // namespace tonvale::net
