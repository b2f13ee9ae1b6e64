#pragma once
// HttpTransfers: the transfers under CurlHttp, run by the online module (libtonvale-online.so,
// which alone links libcurl and its TLS stack). Plain data crosses between the app and the
// module: a URL and its limits go in, an id comes back, and each poll hands out what ended.
// The requests, their routines and the pictures stay on the app's side.
//
// Main thread only, but for wake().

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tonvale::net {

class HttpTransfers {
  public:
    struct Limits {
        std::chrono::milliseconds connectTimeout{10'000};
        std::chrono::milliseconds totalTimeout{30'000};
        // A catalogue page or a song is a few kilobytes, a thumbnail tens of them.
        std::size_t maxBodyBytes = 4u << 20;
        int maxRedirects = 5;
    };
    struct Finished {
        std::uint64_t id = 0;
        long status = 0;   // the HTTP status; 0 when no response arrived
        std::string body;  // empty unless the transfer itself ended without an error
        std::string error; // why it failed; empty on success
    };

    virtual ~HttpTransfers() = default; // abandons whatever is in flight

    // Starts a GET of `url`; its result comes out of a later poll() under the returned id.
    virtual std::uint64_t start(const std::string& url, const Limits& limits) = 0;
    // Abandons a transfer: it is removed, which closes its connection, and never finishes.
    virtual void cancel(std::uint64_t id) = 0;
    // Waits up to `ms` for network activity or a wake().
    virtual void wait(int ms) = 0;
    // Ends a wait() early; from any thread.
    virtual void wake() = 0;
    // Moves the transfers on and appends the ones that ended to `out`.
    virtual void poll(std::vector<Finished>& out) = 0;
    virtual std::size_t size() const = 0;
};

} // namespace tonvale::net
