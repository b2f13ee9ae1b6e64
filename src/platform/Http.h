#pragma once
// Http: GET requests and picture downloads for the online classes, run in the background and
// completed on the main thread (the frame loop polls the transfers). A routine awaits the
// returned request:
//
//   HttpResponse r = co_await platform().http->get(url);
//   if (!r.ok) ...
//
// A request whose every copy is dropped (its routine stopped) is abandoned: the transfer is
// cancelled and nothing is completed. Main thread only.

#include "platform/scene/Request.h"

#include <string>

namespace tonvale {

struct HttpResponse {
    // Arrived without a connection error, with a status below 400, within the time and size
    // limits. Anything else is a failure.
    bool ok = false;
    long status = 0;   // the HTTP status; 0 when no response arrived
    std::string body;  // the body's bytes (text bodies are UTF-8)
    std::string error; // why it failed, for the log; empty on success
};

struct HttpImage {
    bool ok = false;
    // The key under which the decoded picture is known to the renderer (for scene::Image);
    // empty on failure.
    std::string imageKey;
    int width = 0;
    int height = 0;
    std::string error;
};

class Http {
  public:
    virtual ~Http() = default;

    virtual scene::Request<HttpResponse> get(const std::string& url) = 0;
    // Downloads a JPEG or PNG picture and decodes it off the main thread.
    virtual scene::Request<HttpImage> getImage(const std::string& url) = 0;
    // The platform reports a network of any kind; the server itself is not probed.
    virtual bool isReachable() const = 0;
};

} // namespace tonvale
