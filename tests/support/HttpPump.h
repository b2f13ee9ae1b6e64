#pragma once
// Runs a CurlHttp's frame-loop side until a request is complete. The deadline only keeps a
// broken client from hanging the suite; the waits inside are the client's own poll, so a
// request that should end early ends early.

#include "platform/net/CurlHttp.h"

#include <chrono>

namespace tonvale::net::test {

template <class Request>
bool pumpUntilDone(CurlHttp& http, const Request& request,
                   std::chrono::milliseconds deadline = std::chrono::seconds(15)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!request.isDone()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        http.poll(20);
    }
    return true;
}

// Polls until `condition` holds (a server-side count, say); false at the deadline.
template <class Condition>
bool pumpUntil(CurlHttp& http, Condition condition,
               std::chrono::milliseconds deadline = std::chrono::seconds(15)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        http.poll(20);
    }
    return true;
}

// Short limits so that the failure paths of a test take a fraction of a second.
inline CurlHttp::Limits quickLimits() {
    CurlHttp::Limits l;
    l.connectTimeout = std::chrono::milliseconds(500);
    l.totalTimeout = std::chrono::milliseconds(2000);
    l.maxBodyBytes = 64 * 1024;
    l.maxRedirects = 3;
    return l;
}

} // namespace tonvale::net::test
