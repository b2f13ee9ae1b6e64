#pragma once
// LoopbackHttpServer: a real HTTP/1.1 server on 127.0.0.1 (an ephemeral port) that runs on its
// own thread inside the test process, so that the network code is tested over real sockets.
//
//   LoopbackHttpServer server;
//   server.on("/marimba/checkin", {"3"});
//   server.on("/missing", {"no such page", 404});
//   server.on("/slow", LoopbackHttpServer::Reply("late").after(std::chrono::milliseconds(300)));
//   server.on("/never", LoopbackHttpServer::Reply::neverAnswering());
//   http.get(server.url("/marimba/checkin"));
//   ...
//   server.requests()[0].target == "/marimba/checkin"
//
// A path without a reply of its own is served from the folder given to serveFolder(), if any,
// otherwise answered 404. Each response carries "Connection: close" and the server closes the
// connection after it, so every request has its own connection; a client that closes its end
// before the whole reply was sent (an abandoned transfer) is counted in earlyCloses().
// All members may be called from any thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class LoopbackHttpServer {
  public:
    struct Reply {
        int status = 200;
        std::string body;
        // Extra response headers, in this order ({"Location", "/elsewhere"}, ...).
        std::vector<std::pair<std::string, std::string>> headers;
        // Wait this long after the request before answering.
        std::chrono::milliseconds delay{0};
        // Keep the connection open and never answer.
        bool neverAnswer = false;
        // Close the connection as soon as the request has arrived, answering nothing.
        bool hangUp = false;
        // Announce the whole body in Content-Length but send only its first `truncateAt`
        // bytes, then close. Larger than the body: send it all.
        std::size_t truncateAt = static_cast<std::size_t>(-1);
        // Send no Content-Length: the body ends where the connection closes.
        bool noContentLength = false;

        Reply() = default;
        Reply(std::string body, int status = 200) : status(status), body(std::move(body)) {}

        // Chained changes: Reply("late").after(300ms), Reply("cut").truncatedAt(2).
        Reply& after(std::chrono::milliseconds d) { delay = d; return *this; }
        Reply& truncatedAt(std::size_t bytes) { truncateAt = bytes; return *this; }
        Reply& withHeader(std::string name, std::string value) {
            headers.emplace_back(std::move(name), std::move(value));
            return *this;
        }
        Reply& withoutLength() { noContentLength = true; return *this; }

        // A redirect to `location` with the status given.
        static Reply redirect(std::string location, int status = 302);
        // `size` bytes of body, for size limits.
        static Reply sized(std::size_t size, int status = 200);
        static Reply neverAnswering();
        static Reply hangingUp();
    };

    struct RecordedRequest {
        std::string method;
        std::string target; // as sent on the request line: path and any query string
        std::string version;
        std::vector<std::pair<std::string, std::string>> headers; // in the order received
        // The value of the first header of that name (any case); empty when absent.
        std::string header(const std::string& name) const;
        bool hasHeader(const std::string& name) const;
    };

    LoopbackHttpServer(); // listens and starts its thread; throws std::runtime_error on failure
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:PORT", without a trailing '/'.
    std::string baseUrl() const;
    // baseUrl() + path.
    std::string url(const std::string& path) const;

    // Answers requests for exactly `target` (path and query as sent) with `reply` from now on.
    void on(const std::string& target, Reply reply);
    // Serves files under `folder` for targets without a reply of their own (no query strings;
    // a path with ".." segments gets 404).
    void serveFolder(const std::string& folder);

    std::vector<RecordedRequest> requests() const;
    // How many requests for exactly `target` arrived.
    std::size_t hits(const std::string& target) const;
    // Connections the client closed before the reply was completely sent.
    std::size_t earlyCloses() const;
    // Connections accepted and not yet closed.
    std::size_t openConnections() const;

    // Each waits until the condition holds or `timeout` passes; returns whether it holds.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
    bool waitForEarlyCloses(std::size_t count, std::chrono::milliseconds timeout) const;
    bool waitForOpenConnections(std::size_t count, std::chrono::milliseconds timeout) const;

  private:
    struct Connection;
    void run();
    void wake();
    void acceptAll();
    // Returns false when the connection is finished and must be closed.
    bool readFrom(Connection& c);
    bool writeTo(Connection& c);
    void startReply(Connection& c);
    void closeConnection(Connection& c, bool early);
    Reply replyFor(const std::string& target);

    int listenFd_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    int port_ = 0;
    bool stopping_ = false; // guarded by mutex_

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::map<std::string, Reply> replies_;
    std::string folder_;
    std::vector<RecordedRequest> requests_;
    std::size_t earlyCloses_ = 0;
    std::size_t open_ = 0;

    std::vector<std::unique_ptr<Connection>> connections_; // server thread only
    std::thread thread_;
};
