#include "platform/net/CurlHttp.h"

#include "platform/net/Reachability.h"

#include <curl/curl.h>

#include <cstdio>
#include <mutex>

namespace tonvale::net {

namespace {

// curl_global_init is not thread-safe and must come before any other call: once per process.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURLM* multiOf(void* m) {
    return static_cast<CURLM*>(m);
}

} // namespace

// One transfer: its easy handle, the body so far and the request it completes.
struct CurlHttp::Transfer {
    CURL* easy = nullptr;
    std::string url;
    std::string body;
    std::size_t limit = 0;
    bool overLimit = false;
    bool picture = false;
    scene::RequestCompleter<HttpResponse> response;
    scene::RequestCompleter<HttpImage> image;
    char error[CURL_ERROR_SIZE] = {};

    bool abandoned() const { return picture ? image.abandoned() : response.abandoned(); }
};

CurlHttp::CurlHttp(std::string serviceBaseUrl, PictureStore& pictures)
    : CurlHttp(std::move(serviceBaseUrl), pictures, Limits{}) {}

CurlHttp::CurlHttp(std::string serviceBaseUrl, PictureStore& pictures, Limits limits)
    : baseUrl_(std::move(serviceBaseUrl)),
      readsFiles_(baseUrl_.empty() || baseUrl_.rfind("file:", 0) == 0),
      pictures_(pictures), limits_(limits) {}

// libcurl and the TLS library it starts take a few megabytes of memory and a decoder thread
// sits waiting: none of it until the app first goes online.
void CurlHttp::open() {
    if (multi_)
        return;
    initCurlOnce();
    multi_ = curl_multi_init();
    // The worker's wake-up lets a waiting poll() return as soon as a picture is decoded;
    // curl_multi_wakeup is the one multi call that may come from another thread.
    CURLM* multi = multiOf(multi_);
    decoder_ = std::make_unique<PictureDecoder>([multi] { curl_multi_wakeup(multi); });
}

CurlHttp::~CurlHttp() {
    if (!multi_)
        return;
    decoder_.reset(); // its worker may wake the multi handle: it goes first
    for (auto& [easy, t] : transfers_) {
        curl_multi_remove_handle(multiOf(multi_), t->easy);
        curl_easy_cleanup(t->easy);
    }
    transfers_.clear();
    curl_multi_cleanup(multiOf(multi_));
}

// ---------------------------------------------------------------------------------------------
// Requests
// ---------------------------------------------------------------------------------------------

scene::Request<HttpResponse> CurlHttp::get(const std::string& url) {
    open();
    scene::Request<HttpResponse> request;
    Transfer& t = start(url);
    t.response = scene::RequestCompleter<HttpResponse>(request);
    return request;
}

scene::Request<HttpImage> CurlHttp::getImage(const std::string& url) {
    open();
    scene::Request<HttpImage> request;
    const std::string key = PictureStore::keyFor(url);
    if (auto picture = pictures_.find(key)) {
        HttpImage done{true, key, picture->width, picture->height, {}};
        due_.push_back([c = scene::RequestCompleter<HttpImage>(request), done]() mutable {
            c.complete(std::move(done));
        });
        return request;
    }
    Transfer& t = start(url);
    t.picture = true;
    t.image = scene::RequestCompleter<HttpImage>(request);
    return request;
}

bool CurlHttp::isReachable() const {
    return Reachability::isReachable(baseUrl_);
}

CurlHttp::Transfer& CurlHttp::start(const std::string& url) {
    auto owned = std::make_unique<Transfer>();
    Transfer& t = *owned;
    t.url = url;
    t.limit = limits_.maxBodyBytes;
    t.easy = curl_easy_init();
    CURL* e = t.easy;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.error);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CurlHttp::receive);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    // No signals: time-outs must not reach for SIGALRM in a program with other threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, readsFiles_ ? "http,https,file" : "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, long(limits_.maxRedirects));
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(limits_.connectTimeout.count()));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(limits_.totalTimeout.count()));
    // A body announced as too large fails before it is read; one that is not announced fails
    // in receive() as soon as it passes the limit.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits_.maxBodyBytes));
    transfers_.emplace(e, std::move(owned));
    if (CURLMcode m = curl_multi_add_handle(multiOf(multi_), e); m != CURLM_OK) {
        std::string why = curl_multi_strerror(m);
        due_.push_back([this, e, why] {
            auto it = transfers_.find(e);
            if (it == transfers_.end())
                return;
            std::snprintf(it->second->error, CURL_ERROR_SIZE, "%s", why.c_str());
            finish(*it->second, CURLE_FAILED_INIT);
        });
    }
    return t;
}

std::size_t CurlHttp::receive(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (t.body.size() + n > t.limit) {
        t.overLimit = true;
        return 0; // ends the transfer with a write error
    }
    t.body.append(data, n);
    return n;
}

// ---------------------------------------------------------------------------------------------
// The frame loop's side
// ---------------------------------------------------------------------------------------------

void CurlHttp::poll(int waitMs) {
    if (idle())
        return; // most frames: nothing in flight, nothing to ask libcurl
    dropAbandoned();
    if (waitMs > 0 && due_.empty())
        curl_multi_poll(multiOf(multi_), nullptr, 0, waitMs, nullptr);

    int running = 0;
    curl_multi_perform(multiOf(multi_), &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multiOf(multi_), &left)) {
        if (msg->msg != CURLMSG_DONE)
            continue;
        auto it = transfers_.find(msg->easy_handle);
        if (it != transfers_.end())
            finish(*it->second, msg->data.result);
    }

    // A completion may queue another (a routine resumed later asks again): run this frame's.
    std::vector<std::function<void()>> due;
    due.swap(due_);
    for (auto& f : due)
        f();
    collectPictures();
}

bool CurlHttp::idle() const {
    return transfers_.empty() && decoding_.empty() && due_.empty();
}

void CurlHttp::dropAbandoned() {
    for (auto it = transfers_.begin(); it != transfers_.end();) {
        Transfer& t = *it->second;
        ++it;
        if (t.abandoned())
            remove(t);
    }
    for (auto it = decoding_.begin(); it != decoding_.end();)
        it = it->second.image.abandoned() ? decoding_.erase(it) : std::next(it);
}

void CurlHttp::remove(Transfer& t) {
    CURL* e = t.easy;
    curl_multi_remove_handle(multiOf(multi_), e);
    curl_easy_cleanup(e);
    transfers_.erase(e); // frees t
}

void CurlHttp::finish(Transfer& t, int curlCode) {
    const auto code = static_cast<CURLcode>(curlCode);
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    std::string error;
    if (t.overLimit || code == CURLE_FILESIZE_EXCEEDED)
        error = "the response is larger than " + std::to_string(t.limit) + " bytes";
    else if (code != CURLE_OK)
        error = t.error[0] ? t.error : curl_easy_strerror(code);
    else if (status >= 400)
        error = "HTTP status " + std::to_string(status);
    const bool ok = error.empty();

    if (!t.picture) {
        HttpResponse r;
        r.ok = ok;
        r.status = status;
        if (code == CURLE_OK)
            r.body = std::move(t.body);
        r.error = std::move(error);
        auto completer = t.response;
        remove(t);
        completer.complete(std::move(r));
        return;
    }
    auto completer = t.image;
    std::string url = t.url;
    std::string body = std::move(t.body);
    remove(t);
    if (!ok) {
        HttpImage failed;
        failed.error = std::move(error);
        completer.complete(std::move(failed));
        return;
    }
    const std::uint64_t job = nextJob_++;
    decoding_.emplace(job, Decoding{std::move(url), completer});
    decoder_->decode(job, std::move(body));
}

void CurlHttp::collectPictures() {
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
