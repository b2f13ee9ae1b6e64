#include "LoopbackHttpServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Requests larger than this are cut off: a test server only ever sees small GETs.
constexpr std::size_t MAX_REQUEST_HEAD = 64 * 1024;

// The lambda takes unsigned char because `std::tolower` is undefined for negative values, which a
// plain char above 127 can be.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Strips a trailing '\r' as well, since `std::getline` splits at '\n' and leaves the first half of
// the CRLF on the line.
std::string trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    std::size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

const char* reasonOf(int status) {
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

void setNonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// One accepted connection: read the request head, wait out the delay, write the reply.
// ---------------------------------------------------------------------------------------------
struct LoopbackHttpServer::Connection {
    // Reading goes to Waiting when the head is complete, and to Writing once `answerAt` has come.
    // Holding is for a reply that never answers: the connection stays open until the client closes
    // it or the server is destroyed.
    enum class Phase { Reading, Waiting, Writing, Holding };
    int fd = -1;
    Phase phase = Phase::Reading;
    std::string in;
    Reply reply;
    // Set when the head has been parsed; meaningful from the Waiting phase on.
    Clock::time_point answerAt;
    std::string out;        // head and body as they go on the wire
    std::size_t sent = 0;
    std::size_t toSend = 0; // bytes of `out` to send before closing
};

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::redirect(std::string location, int status) {
    Reply r;
    r.status = status;
    r.headers.emplace_back("Location", std::move(location));
    return r;
}

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::neverAnswering() {
    Reply r;
    r.neverAnswer = true;
    return r;
}

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::hangingUp() {
    Reply r;
    r.hangUp = true;
    return r;
}

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::sized(std::size_t size, int status) {
    Reply r;
    r.status = status;
    r.body.assign(size, 'x');
    return r;
}

// Names are compared without regard to case and the first match wins. An absent header and an
// empty one both give an empty string; `hasHeader` tells them apart.
std::string LoopbackHttpServer::RecordedRequest::header(const std::string& name) const {
    std::string want = lower(name);
    for (const auto& [k, v] : headers)
        if (lower(k) == want)
            return v;
    return {};
}

bool LoopbackHttpServer::RecordedRequest::hasHeader(const std::string& name) const {
    std::string want = lower(name);
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return lower(h.first) == want; });
}

LoopbackHttpServer::LoopbackHttpServer() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0)
        throw std::runtime_error("LoopbackHttpServer: socket() failed");
    int yes = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, so servers running side by side do not collide;
    // `getsockname` below reads back which one it was.
    addr.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 64) != 0) {
        ::close(listenFd_);
        throw std::runtime_error("LoopbackHttpServer: cannot listen on 127.0.0.1");
    }
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    setNonBlocking(listenFd_);

    int pipeFds[2];
    // Both ends are non-blocking: the loop drains the pipe until a read fails, which on a blocking
    // pipe would hang the server thread.
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(listenFd_);
        throw std::runtime_error("LoopbackHttpServer: pipe() failed");
    }
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];
    // The thread starts last because `run` uses the listening socket and the pipe straight away.
    thread_ = std::thread([this] { run(); });
}

// The order matters: the flag is set before the wake-up, so the loop sees it when poll returns,
// and descriptors are closed after the join, when the thread can no longer be using them.
LoopbackHttpServer::~LoopbackHttpServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake();
    thread_.join();
    for (auto& c : connections_)
        ::close(c->fd);
    ::close(listenFd_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

std::string LoopbackHttpServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::string LoopbackHttpServer::url(const std::string& path) const {
    return baseUrl() + path;
}

// Matches the whole target, query included, and replaces an earlier reply for it. A request whose
// head has already been handled keeps the copy it was given.
void LoopbackHttpServer::on(const std::string& target, Reply reply) {
    std::lock_guard lock(mutex_);
    replies_[target] = std::move(reply);
}

void LoopbackHttpServer::serveFolder(const std::string& folder) {
    std::lock_guard lock(mutex_);
    folder_ = folder;
}

std::vector<LoopbackHttpServer::RecordedRequest> LoopbackHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t LoopbackHttpServer::hits(const std::string& target) const {
    std::lock_guard lock(mutex_);
    return std::count_if(requests_.begin(), requests_.end(),
                         [&](const RecordedRequest& r) { return r.target == target; });
}

std::size_t LoopbackHttpServer::earlyCloses() const {
    std::lock_guard lock(mutex_);
    return earlyCloses_;
}

std::size_t LoopbackHttpServer::openConnections() const {
    std::lock_guard lock(mutex_);
    return open_;
}

// Returns at once if the count is already reached, and false if it is still short at the timeout.
// The mutex is released during the wait, so the server thread can record requests.
bool LoopbackHttpServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

bool LoopbackHttpServer::waitForEarlyCloses(std::size_t count,
                                            std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return earlyCloses_ >= count; });
}

bool LoopbackHttpServer::waitForOpenConnections(std::size_t count,
                                                std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // Tests for equality, unlike the other waits, so it can follow the count down to 0 as well as
    // up. A value held just briefly may be missed.
    return changed_.wait_for(lock, timeout, [&] { return open_ == count; });
}

void LoopbackHttpServer::wake() {
    char b = 1;
    // The result can be ignored: if the pipe is full, unread bytes are already there to wake the
    // loop.
    [[maybe_unused]] ssize_t n = ::write(wakeWrite_, &b, 1);
}

// ---------------------------------------------------------------------------------------------
// The server thread
// ---------------------------------------------------------------------------------------------

void LoopbackHttpServer::run() {
    std::vector<pollfd> fds;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
        }
        fds.clear();
        // Slot 0 is the wake pipe, slot 1 the listener, and connection i sits in slot i + 2; the
        // event handling below relies on this layout.
        fds.push_back({wakeRead_, POLLIN, 0});
        fds.push_back({listenFd_, POLLIN, 0});
        // Stays -1, meaning no time limit, unless a connection is waiting out a delay; then the
        // nearest `answerAt` decides.
        int timeoutMs = -1;
        auto now = Clock::now();
        for (auto& c : connections_) {
            short events = POLLIN; // also tells when the client closes its end
            if (c->phase == Connection::Phase::Writing)
                events |= POLLOUT;
            if (c->phase == Connection::Phase::Waiting) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(c->answerAt - now);
                // The cast drops fractions, so 1 ms is added to avoid waking early and spinning:
                // 2.7 ms left becomes 2, then 3. An overdue reply gives a negative number, raised
                // to 0.
                int ms = std::max<int>(0, static_cast<int>(left.count()) + 1);
                timeoutMs = timeoutMs < 0 ? ms : std::min(timeoutMs, ms);
            }
            fds.push_back({c->fd, events, 0});
        }
        ::poll(fds.data(), fds.size(), timeoutMs);

        if (fds[0].revents & POLLIN) {
            char buf[64];
            while (::read(wakeRead_, buf, sizeof buf) > 0) {
            }
        }
        // Connections first (their indices match fds), then new ones.
        std::vector<std::unique_ptr<Connection>> kept;
        now = Clock::now();
        for (std::size_t i = 0; i < connections_.size(); ++i) {
            Connection& c = *connections_[i];
            short rev = fds[i + 2].revents;
            bool alive = true;
            if (rev & (POLLIN | POLLHUP | POLLERR))
                alive = readFrom(c);
            if (alive && c.phase == Connection::Phase::Waiting && now >= c.answerAt)
                startReply(c);
            // A reply started just above was not polled for POLLOUT in this round, so `sent == 0`
            // lets it try at once; if the socket is not ready, it stays in Writing for the next
            // round.
            if (alive && c.phase == Connection::Phase::Writing && (rev & POLLOUT || c.sent == 0))
                alive = writeTo(c);
            // Closed connections are left out of `kept`, so their descriptors are neither polled
            // again nor closed a second time by the destructor.
            if (alive)
                kept.push_back(std::move(connections_[i]));
        }
        connections_ = std::move(kept);
        if (fds[1].revents & POLLIN)
            acceptAll();
    }
}

void LoopbackHttpServer::acceptAll() {
    for (;;) {
        // Accepts until the queue is empty. The flags are needed because an accepted socket does
        // not inherit the listener's non-blocking mode on Linux.
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        connections_.push_back(std::move(c));
        std::lock_guard lock(mutex_);
        ++open_;
        changed_.notify_all();
    }
}

bool LoopbackHttpServer::readFrom(Connection& c) {
    char buf[4096];
    for (;;) {
        ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
        if (n > 0) {
            // Input is read in every phase, even when it is thrown away; left in the socket, it
            // would make poll return at once each time.
            if (c.phase == Connection::Phase::Reading && c.in.size() < MAX_REQUEST_HEAD)
                c.in.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n < 0 && errno == EINTR)
            continue;
        // The client closed its end (or reset it) before the reply was complete.
        closeConnection(c, true);
        return false;
    }
    if (c.phase != Connection::Phase::Reading)
        return true;
    // The head may arrive in several pieces; until the blank line is there, the connection stays
    // in Reading and `in` keeps growing.
    std::size_t end = c.in.find("\r\n\r\n");
    if (end == std::string::npos)
        return true;

    RecordedRequest req;
    std::istringstream head(c.in.substr(0, end));
    std::string line;
    std::getline(head, line);
    std::istringstream requestLine(trim(line));
    requestLine >> req.method >> req.target >> req.version;
    while (std::getline(head, line)) {
        // Splits at the first colon, so "Host: a:80" gives the name "Host" and the value "a:80".
        std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        req.headers.emplace_back(line.substr(0, colon), trim(line.substr(colon + 1)));
    }
    // Must be called without the mutex, which `replyFor` locks itself. The reply is fixed before
    // the request is recorded, so a test that reacts to the request cannot change it.
    c.reply = replyFor(req.target);
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(req));
        changed_.notify_all();
    }
    if (c.reply.hangUp) {
        closeConnection(c, false);
        return false;
    }
    c.phase = c.reply.neverAnswer ? Connection::Phase::Holding : Connection::Phase::Waiting;
    c.answerAt = Clock::now() + c.reply.delay;
    return true;
}

void LoopbackHttpServer::startReply(Connection& c) {
    const Reply& r = c.reply;
    std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + reasonOf(r.status) + "\r\n";
    if (!r.noContentLength)
        out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
    out += "Connection: close\r\n";
    for (const auto& [k, v] : r.headers)
        out += k + ": " + v + "\r\n";
    out += "\r\n";
    std::size_t headSize = out.size();
    out += r.body;
    // Content-Length still states the full body: with 100 bytes and `truncateAt` 40, the client is
    // promised 100, gets 40 and then sees the connection close.
    c.toSend = headSize + std::min(r.truncateAt, r.body.size());
    c.out = std::move(out);
    c.sent = 0;
    c.phase = Connection::Phase::Writing;
}

bool LoopbackHttpServer::writeTo(Connection& c) {
    while (c.sent < c.toSend) {
        // MSG_NOSIGNAL turns a write to a departed client into an error return; otherwise SIGPIPE
        // would end the whole test process.
        ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.toSend - c.sent, MSG_NOSIGNAL);
        if (n > 0) {
            c.sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        closeConnection(c, true); // the client went away while the body was on its way
        return false;
    }
    // Closing is what marks the end of the body when no Content-Length was sent.
    closeConnection(c, false);
    return false;
}

// Locks the mutex, so callers must not hold it. The socket is closed before the counters change,
// so a test that sees the new count knows the close has happened.
void LoopbackHttpServer::closeConnection(Connection& c, bool early) {
    ::close(c.fd);
    c.fd = -1;
    std::lock_guard lock(mutex_);
    --open_;
    if (early)
        ++earlyCloses_;
    changed_.notify_all();
}

// Registered replies come before the folder. The folder name is copied so that the file is read
// without holding the mutex.
LoopbackHttpServer::Reply LoopbackHttpServer::replyFor(const std::string& target) {
    std::string folder;
    {
        std::lock_guard lock(mutex_);
        auto it = replies_.find(target);
        if (it != replies_.end())
            return it->second;
        folder = folder_;
    }
    Reply notFound;
    notFound.status = 404;
    notFound.body = "not found";
    // The target is appended to the folder as it stands, hence the leading slash: "data" and
    // "/a.bin" give "data/a.bin". A query or ".." yields the 404.
    if (folder.empty() || target.empty() || target[0] != '/' ||
        target.find('?') != std::string::npos || target.find("..") != std::string::npos)
        return notFound;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(folder + target, ec))
        return notFound;
    std::ifstream file(folder + target, std::ios::binary);
    if (!file)
        return notFound;
    std::ostringstream content;
    content << file.rdbuf();
    // Checks the file, not `content`: inserting an empty file sets the fail bit on `content`, yet
    // it should be served as a 200 with an empty body.
    if (file.bad())
        return notFound;
    Reply r;
    r.body = content.str();
    return r;
}
