/*
 * Takes each request from get() or getImage() to its completer. A request waits in pending_ while
 * its transfer runs, a picture then moves to decoding_ while the worker decodes it, and results
 * that need no transfer wait in due_. poll() serves them in a fixed order: abandoned requests are
 * dropped, ended transfers are finished, due completions run, and decoded pictures are stored and
 * completed. The ids given out by the transfers and by nextJob_ tie each result back to its
 * request.
 */
#include "platform/net/CurlHttp.h"

#include "platform/net/OnlineModule.h"
#include "platform/net/Reachability.h"

namespace tonvale::net {

CurlHttp::CurlHttp(std::string serviceBaseUrl, PictureStore& pictures)
    : CurlHttp(std::move(serviceBaseUrl), pictures, Limits{}) {}

// readsFiles_ is worked out from baseUrl_, since the argument has been moved from by then, so
// baseUrl_ must stay declared before it. Searching backwards from position 0 can match only at the
// start, which makes rfind a prefix test.
CurlHttp::CurlHttp(std::string serviceBaseUrl, PictureStore& pictures, Limits limits)
    : baseUrl_(std::move(serviceBaseUrl)),
      readsFiles_(baseUrl_.empty() || baseUrl_.rfind("file:", 0) == 0),
      pictures_(pictures), limits_(limits) {}

// The module (libcurl, the TLS library it starts) takes a few megabytes of memory and a
// decoder thread sits waiting: none of it until the app first goes online.
bool CurlHttp::open() {
    // transfers_ doubles as the sign that opening succeeded. After a failure it stays null, and
    // the next request asks for the module again.
    if (transfers_)
        return true;
    const OnlineModuleApi* module = OnlineModule::api();
    if (!module)
        return false;
    transfers_ = module->makeTransfers(readsFiles_);
    // The worker's wake-up lets a waiting poll() return as soon as a picture is decoded.
    HttpTransfers* transfers = transfers_.get();
    decoder_ = std::make_unique<PictureDecoder>([transfers] { transfers->wake(); });
    return true;
}

CurlHttp::~CurlHttp() {
    decoder_.reset(); // its worker may wake the transfers: it goes first
    transfers_.reset();
}

// ---------------------------------------------------------------------------------------------
// Requests
// ---------------------------------------------------------------------------------------------

scene::Request<HttpResponse> CurlHttp::get(const std::string& url) {
    scene::Request<HttpResponse> request;
    Pending p;
    p.url = url;
    p.response = scene::RequestCompleter<HttpResponse>(request);
    start(std::move(p));
    return request;
}

scene::Request<HttpImage> CurlHttp::getImage(const std::string& url) {
    scene::Request<HttpImage> request;
    const std::string key = PictureStore::keyFor(url);
    // A picture found in the store does not need the online module, so this path works even when
    // the module cannot be opened.
    if (auto picture = pictures_.find(key)) {
        HttpImage done{true, key, picture->width, picture->height, {}};
        due_.push_back([c = scene::RequestCompleter<HttpImage>(request), done]() mutable {
            c.complete(std::move(done));
        });
        return request;
    }
    Pending p;
    p.url = url;
    // This flag tells which of the two completers is in use; abandoned(), fail() and finish() all
    // go by it.
    p.picture = true;
    p.image = scene::RequestCompleter<HttpImage>(request);
    start(std::move(p));
    return request;
}

bool CurlHttp::isReachable() const {
    return Reachability::isReachable(baseUrl_);
}

void CurlHttp::start(Pending p) {
    if (!open()) {
        fail(std::move(p), OnlineModule::problem());
        return;
    }
    // A transfer refused at once still gets an id, and its failure comes out of a later poll, so
    // the entry is needed in either case.
    const std::uint64_t id = transfers_->start(p.url, limits_);
    pending_.emplace(id, std::move(p));
}

void CurlHttp::fail(Pending p, const std::string& why) {
    // std::function needs a closure that can be copied, so everything in Pending must stay
    // copyable. The closure is mutable because it moves the completion out.
    due_.push_back([p = std::move(p), why]() mutable {
        if (p.picture) {
            HttpImage failed;
            failed.error = why;
            p.image.complete(std::move(failed));
        } else {
            HttpResponse failed;
            failed.error = why;
            p.response.complete(std::move(failed));
        }
    });
}

// ---------------------------------------------------------------------------------------------
// The frame loop's side
// ---------------------------------------------------------------------------------------------

void CurlHttp::poll(int waitMs) {
    if (idle())
        return; // most frames: nothing in flight, nothing to ask the transfers
    dropAbandoned();
    if (transfers_) {
        // With a completion already due there is no waiting, as that would only hold it back.
        if (waitMs > 0 && due_.empty())
            transfers_->wait(waitMs);
        finished_.clear();
        transfers_->poll(finished_);
        for (HttpTransfers::Finished& f : finished_)
            finish(f);
        finished_.clear();
    }

    // A completion may queue another (a routine resumed later asks again): run this frame's.
    std::vector<std::function<void()>> due;
    // Swapping also means that the loop walks a vector nobody adds to; what is queued meanwhile
    // stays in due_ for the next poll.
    due.swap(due_);
    for (auto& f : due)
        f();
    collectPictures();
}

bool CurlHttp::idle() const {
    return pending_.empty() && decoding_.empty() && due_.empty();
}

void CurlHttp::dropAbandoned() {
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->second.abandoned()) {
            // transfers_ cannot be null here: entries get into pending_ only after open() has
            // succeeded. The transfer is cancelled first because its id is read from the entry
            // about to be erased.
            transfers_->cancel(it->first);
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    // The worker is not told. Its result later finds no entry in collectPictures() and is passed
    // over.
    for (auto it = decoding_.begin(); it != decoding_.end();)
        it = it->second.image.abandoned() ? decoding_.erase(it) : std::next(it);
}

void CurlHttp::finish(HttpTransfers::Finished& f) {
    auto it = pending_.find(f.id);
    if (it == pending_.end())
        return;
    // Moved out and erased before completing, so that no iterator into pending_ is held while the
    // completer runs.
    Pending p = std::move(it->second);
    pending_.erase(it);
    const bool ok = f.error.empty();

    if (!p.picture) {
        HttpResponse r;
        r.ok = ok;
        r.status = f.status;
        // An HTTP error status can come with a body, so ok may be false while body is filled.
        r.body = std::move(f.body);
        r.error = std::move(f.error);
        p.response.complete(std::move(r));
        return;
    }
    if (!ok) {
        HttpImage failed;
        failed.error = std::move(f.error);
        p.image.complete(std::move(failed));
        return;
    }
    // Job ids are counted apart from transfer ids; the two must not be looked up in each other's
    // map.
    const std::uint64_t job = nextJob_++;
    decoding_.emplace(job, Decoding{std::move(p.url), p.image});
    decoder_->decode(job, std::move(f.body));
}

void CurlHttp::collectPictures() {
    // There is no decoder until the module has opened, for example when pictures in the store were
    // the only requests so far.
    if (!decoder_)
        return;
    decoded_.clear();
    decoder_->takeReady(decoded_);
    for (PictureDecoder::Result& r : decoded_) {
        auto it = decoding_.find(r.id);
        if (it == decoding_.end())
            continue; // abandoned while it was decoded
        Decoding d = std::move(it->second);
        decoding_.erase(it);
        HttpImage image;
        if (r.picture) {
            const std::string key = PictureStore::keyFor(d.url);
            // Size and byte count are read before the picture is moved into put(), because they
            // are needed afterwards for the result or the error text.
            const int width = r.picture->width, height = r.picture->height;
            const std::size_t bytes = r.picture->bytes();
            if (pictures_.put(key, std::move(r.picture))) {
                image.ok = true;
                image.imageKey = key;
                image.width = width;
                image.height = height;
            } else {
                image.error = "a picture of " + std::to_string(bytes) +
                              " bytes does not fit the picture store";
            }
        } else {
            image.error = std::move(r.error);
        }
        d.image.complete(std::move(image));
    }
    decoded_.clear();
}

} // namespace tonvale::net
