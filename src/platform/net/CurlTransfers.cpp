/*
 * Runs GET transfers side by side on one libcurl multi handle. start() sets up an easy handle
 * whose private data points to its Transfer, and receive() collects the body there while poll()
 * drives the multi handle. For each transfer that is done, poll() has finish() build the result
 * and remove() free the handle. A transfer the multi handle refuses is reported through poll()
 * too, so callers have one place to learn of failures.
 */
#include "platform/net/CurlTransfers.h"

#include <curl/curl.h>

#include <mutex>

namespace tonvale::net {

namespace {

// curl_global_init is not thread-safe and must come before any other call: once per process.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The header keeps the handle as a void pointer, so it need not include curl.h.
CURLM* multiOf(void* m) {
    return static_cast<CURLM*>(m);
}

} // namespace

// libcurl holds pointers to this object and to its error buffer, so it must stay at one address
// until its easy handle is cleaned up. That is why the map owns it through a unique_ptr.
struct CurlTransfers::Transfer {
    std::uint64_t id = 0;
    CURL* easy = nullptr;
    std::string body;
    std::size_t limit = 0;
    bool overLimit = false;
    char error[CURL_ERROR_SIZE] = {};
};

CurlTransfers::CurlTransfers(bool readsFiles) : readsFiles_(readsFiles) {
    initCurlOnce();
    multi_ = curl_multi_init();
}

CurlTransfers::~CurlTransfers() {
    // libcurl wants each easy handle taken out of the multi handle before it is cleaned up, and
    // the multi handle cleaned up last.
    for (auto& [id, t] : transfers_) {
        curl_multi_remove_handle(multiOf(multi_), t->easy);
        curl_easy_cleanup(t->easy);
    }
    transfers_.clear();
    curl_multi_cleanup(multiOf(multi_));
}

std::uint64_t CurlTransfers::start(const std::string& url, const Limits& limits) {
    auto owned = std::make_unique<Transfer>();
    Transfer& t = *owned;
    t.id = nextId_++;
    t.limit = limits.maxBodyBytes;
    t.easy = curl_easy_init();
    CURL* e = t.easy;
    // libcurl copies string options, so url need not outlive this call.
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.error);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CurlTransfers::receive);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    // No signals: time-outs must not reach for SIGALRM in a program with other threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, readsFiles_ ? "http,https,file" : "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, long(limits.maxRedirects));
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(limits.connectTimeout.count()));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(limits.totalTimeout.count()));
    // A body announced as too large fails before it is read; one that is not announced fails
    // in receive() as soon as it passes the limit.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.maxBodyBytes));
    const std::uint64_t id = t.id;
    // The refused Transfer does not enter transfers_ and is freed on return, so its easy handle
    // has to be cleaned up here.
    if (CURLMcode m = curl_multi_add_handle(multiOf(multi_), e); m != CURLM_OK) {
        curl_easy_cleanup(e);
        Finished refused;
        refused.id = id;
        refused.error = curl_multi_strerror(m);
        refused_.push_back(std::move(refused));
        return id;
    }
    transfers_.emplace(id, std::move(owned));
    return id;
}

std::size_t CurlTransfers::receive(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    // Checked before appending, so body stays within the limit; a body of exactly limit bytes
    // still passes.
    if (t.body.size() + n > t.limit) {
        // libcurl will report only a write error; the flag lets finish() name the size as the
        // cause.
        t.overLimit = true;
        return 0; // ends the transfer with a write error
    }
    t.body.append(data, n);
    return n;
}

// An id is either in transfers_ or in refused_, so both are searched. An unknown id does nothing.
void CurlTransfers::cancel(std::uint64_t id) {
    remove(id);
    std::erase_if(refused_, [id](const Finished& f) { return f.id == id; });
}

void CurlTransfers::remove(std::uint64_t id) {
    auto it = transfers_.find(id);
    if (it == transfers_.end())
        return;
    curl_multi_remove_handle(multiOf(multi_), it->second->easy);
    curl_easy_cleanup(it->second->easy);
    transfers_.erase(it);
}

void CurlTransfers::wait(int ms) {
    // Unlike curl_multi_wait, this call waits even with no transfer running and can be ended by
    // curl_multi_wakeup, which matters while only pictures are being decoded.
    curl_multi_poll(multiOf(multi_), nullptr, 0, ms, nullptr);
}

// The one multi call that may come from another thread.
void CurlTransfers::wake() {
    curl_multi_wakeup(multiOf(multi_));
}

void CurlTransfers::poll(std::vector<Finished>& out) {
    // Handed out before the early return below, since a refused transfer may be the only one there
    // is.
    for (Finished& f : refused_)
        out.push_back(std::move(f));
    refused_.clear();
    if (transfers_.empty())
        return;
    int running = 0;
    curl_multi_perform(multiOf(multi_), &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multiOf(multi_), &left)) {
        if (msg->msg != CURLMSG_DONE)
            continue;
        Transfer* t = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
        const CURLcode code = msg->data.result; // msg is gone once its handle is removed
        if (t) {
            // finish() reads the easy handle, so it must run before remove(), which frees both the
            // handle and t. The id is then taken from the copy in out.
            out.push_back(finish(*t, code));
            remove(out.back().id);
        }
    }
}

CurlTransfers::Finished CurlTransfers::finish(Transfer& t, int curlCode) {
    const auto code = static_cast<CURLcode>(curlCode);
    Finished f;
    f.id = t.id;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &f.status);
    if (t.overLimit || code == CURLE_FILESIZE_EXCEEDED)
        f.error = "the response is larger than " + std::to_string(t.limit) + " bytes";
    else if (code != CURLE_OK)
        f.error = t.error[0] ? t.error : curl_easy_strerror(code);
    else if (f.status >= 400)
        f.error = "HTTP status " + std::to_string(f.status);
    // Bodies cut short by an error are dropped, while the page sent with an HTTP error status is
    // kept.
    if (code == CURLE_OK)
        f.body = std::move(t.body);
    return f;
}

} // namespace tonvale::net
