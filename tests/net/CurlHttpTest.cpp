// GET requests over real sockets to the loopback server: what counts as success, every way a
// transfer can fail (refused, silent server, cut or oversized body, redirect loops), file://
// reads, and requests abandoned by their routine.
#include "platform/net/CurlHttp.h"

#include "HttpPump.h"
#include "LoopbackHttpServer.h"
#include "TempFolder.h"

#include "platform/scene/Behaviour.h"
#include "platform/scene/ManualClock.h"
#include "platform/scene/Request.h"
#include "platform/scene/RoutineScheduler.h"
#include "platform/scene/Scene.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tonvale::net::test {
namespace {

using namespace std::chrono_literals;
using Reply = LoopbackHttpServer::Reply;

// The failure was a time-out, not some other error ("timed out", "Timeout was reached").
bool saysTimeOut(std::string error) {
    for (char& c : error)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return error.find("timed out") != std::string::npos ||
           error.find("timeout") != std::string::npos;
}

struct CurlHttpTest : ::testing::Test {
    LoopbackHttpServer server;
    PictureStore pictures;
    CurlHttp http{server.baseUrl(), pictures, quickLimits()};

    HttpResponse fetch(const std::string& url) {
        auto r = http.get(url);
        EXPECT_TRUE(pumpUntilDone(http, r)) << url << " never completed";
        return r.isDone() ? r.result() : HttpResponse{};
    }
};

TEST_F(CurlHttpTest, StatusesBelow400SucceedAndTheRestFail) {
    const struct {
        int status;
        bool ok;
    } cases[] = {{200, true}, {204, true}, {304, true}, {399, true},
                 {400, false}, {404, false}, {500, false}, {503, false}};
    for (const auto& c : cases) {
        const std::string path = "/s" + std::to_string(c.status);
        server.on(path, Reply(c.status == 204 || c.status == 304 ? "" : "body", c.status));
        HttpResponse r = fetch(server.url(path));
        EXPECT_EQ(r.ok, c.ok) << c.status;
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.error.empty(), c.ok) << c.status << ": " << r.error;
    }
    server.on("/text", Reply("h\xc3\xa9llo\n"));
    EXPECT_EQ(fetch(server.url("/text")).body, "h\xc3\xa9llo\n") << "bytes as they came";
}

TEST_F(CurlHttpTest, ARequestIsABareGetWithNothingAdded) {
    server.on("/marimba/checkin", Reply("3"));
    ASSERT_TRUE(fetch(server.url("/marimba/checkin")).ok);
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "GET");
    EXPECT_EQ(reqs[0].target, "/marimba/checkin");
    // A GET needs only the host; "Accept" is the one header every HTTP client sends.
    for (const auto& [name, value] : reqs[0].headers)
        EXPECT_TRUE(name == "Host" || name == "Accept") << name << ": " << value;
    EXPECT_FALSE(reqs[0].hasHeader("Authorization"));
    EXPECT_FALSE(reqs[0].hasHeader("Cookie"));
}

TEST_F(CurlHttpTest, ARefusedConnectionFailsWithNoStatus) {
    // A port that was just free: nothing listens there.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    HttpResponse r = fetch("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.error.empty());
}

TEST_F(CurlHttpTest, AServerThatNeverAnswersEndsInAFailureAtTheTotalTimeOut) {
    server.on("/never", Reply::neverAnswering());
    CurlHttp::Limits l = quickLimits();
    l.totalTimeout = 300ms;
    http.setLimits(l);
    HttpResponse r = fetch(server.url("/never"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(saysTimeOut(r.error)) << r.error;
    EXPECT_TRUE(server.waitForEarlyCloses(1, 5s)) << "the connection is given up";
}

TEST_F(CurlHttpTest, AConnectionThatIsNeverAcceptedEndsAtTheConnectTimeOut) {
    // A listener whose accept queue is full: the kernel drops further handshakes, so the
    // connection stays in its handshake, far short of the total time-out.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(f, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        fillers.push_back(f);
    }
    CurlHttp::Limits l = quickLimits();
    l.connectTimeout = 300ms;
    l.totalTimeout = 60s;
    http.setLimits(l);
    auto r = http.get("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/");
    EXPECT_TRUE(pumpUntilDone(http, r, 10s)) << "waited for the total time-out";
    if (r.isDone()) {
        EXPECT_FALSE(r.result().ok);
        EXPECT_EQ(r.result().status, 0);
        EXPECT_TRUE(saysTimeOut(r.result().error)) << r.result().error;
    }
    for (int f : fillers)
        ::close(f);
    ::close(listener);
}

TEST_F(CurlHttpTest, CutAndOversizedBodiesFail) {
    const std::size_t limit = quickLimits().maxBodyBytes;
    server.on("/cut", Reply(std::string(1000, 'a')).truncatedAt(400));
    server.on("/announced-too-large", Reply::sized(limit + 1));
    server.on("/exactly-the-limit", Reply::sized(limit));
    const struct {
        const char* path;
        bool ok;
    } cases[] = {{"/cut", false}, {"/announced-too-large", false}, {"/exactly-the-limit", true}};
    for (const auto& c : cases) {
        HttpResponse r = fetch(server.url(c.path));
        EXPECT_EQ(r.ok, c.ok) << c.path << ": " << r.error;
        if (!c.ok) {
            EXPECT_TRUE(r.body.empty()) << c.path << ": no partial body is handed on";
        }
    }
    EXPECT_EQ(fetch(server.url("/exactly-the-limit")).body.size(), limit);
}

TEST_F(CurlHttpTest, AnUnannouncedBodyIsAbandonedAsSoonAsItPassesTheLimit) {
    // 64 MiB without a Content-Length: the client must stop reading, not take it all.
    server.on("/endless", Reply::sized(64u << 20).withoutLength());
    HttpResponse r = fetch(server.url("/endless"));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("larger than"), std::string::npos) << r.error;
    EXPECT_TRUE(server.waitForEarlyCloses(1, 5s)) << "the server sent everything";
}

TEST_F(CurlHttpTest, RedirectsAreFollowedAFewTimesAndOnlyToTheWeb) {
    TempFolder dir;
    std::ofstream(dir / "secret") << "local file";
    server.on("/r1", Reply::redirect("/r2"));
    server.on("/r2", Reply::redirect("/r3", 301));
    server.on("/r3", Reply::redirect(server.url("/end"), 307));
    server.on("/end", Reply("arrived"));
    server.on("/loop", Reply::redirect("/loop"));
    server.on("/to-file", Reply::redirect("file://" + dir.path() + "/secret"));
    server.on("/to-ftp", Reply::redirect("ftp://127.0.0.1/x"));

    HttpResponse three = fetch(server.url("/r1")); // the limit of quickLimits()
    EXPECT_TRUE(three.ok) << three.error;
    EXPECT_EQ(three.body, "arrived");
    EXPECT_FALSE(fetch(server.url("/loop")).ok);
    EXPECT_EQ(server.hits("/loop"), 4u) << "the request and three redirects";
    // Not even from a client that may read files (the packaged catalogue's).
    CurlHttp files("file://" + dir.path(), pictures, quickLimits());
    auto toFile = files.get(server.url("/to-file"));
    ASSERT_TRUE(pumpUntilDone(files, toFile));
    EXPECT_FALSE(toFile.result().ok);
    EXPECT_EQ(toFile.result().body.find("local file"), std::string::npos);
    EXPECT_FALSE(fetch(server.url("/to-ftp")).ok);

    CurlHttp::Limits fewer = quickLimits();
    fewer.maxRedirects = 2;
    http.setLimits(fewer);
    EXPECT_FALSE(fetch(server.url("/r1")).ok);
}

TEST_F(CurlHttpTest, FileUrlsAreReadOnlyWhenTheServiceIsAFolder) {
    TempFolder dir;
    std::ofstream(dir / "checkin", std::ios::binary) << "7\n";
    std::ofstream(dir / "big", std::ios::binary) << std::string(quickLimits().maxBodyBytes + 1, 'z');
    const std::string checkin = "file://" + dir.path() + "/checkin";
    EXPECT_FALSE(fetch(checkin).ok) << "a service on the web never reads local files";

    for (const std::string& base : {std::string("file://") + dir.path(), std::string()}) {
        CurlHttp files(base, pictures, quickLimits());
        auto fetchFile = [&](const std::string& url) {
            auto r = files.get(url);
            EXPECT_TRUE(pumpUntilDone(files, r)) << url;
            return r.isDone() ? r.result() : HttpResponse{};
        };
        HttpResponse r = fetchFile(checkin);
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.body, "7\n");
        EXPECT_FALSE(fetchFile("file://" + dir.path() + "/missing").ok);
        EXPECT_FALSE(fetchFile("file://" + dir.path() + "/big").ok) << "the size limit holds";
    }
    EXPECT_FALSE(fetch("ftp://127.0.0.1/x").ok) << "other protocols are refused";
    EXPECT_FALSE(fetch("not a url").ok);
}

TEST_F(CurlHttpTest, ADroppedRequestIsAbandonedAndItsConnectionClosed) {
    server.on("/never", Reply::neverAnswering());
    {
        auto r = http.get(server.url("/never"));
        ASSERT_TRUE(pumpUntil(http, [&] { return server.requests().size() == 1; }));
        EXPECT_EQ(http.transfers(), 1u);
    }
    http.poll();
    EXPECT_EQ(http.transfers(), 0u);
    EXPECT_TRUE(http.idle());
    EXPECT_TRUE(server.waitForEarlyCloses(1, 5s));
}

// A behaviour that runs one request in a routine, as the online classes do.
class Fetcher : public scene::Behaviour {
  public:
    scene::Routine fetch(Http& http, std::string url) {
        HttpResponse r = co_await http.get(url);
        results.push_back(r.body);
    }
    std::vector<std::string> results;
};

TEST_F(CurlHttpTest, RoutinesResumeWithTheResponseOrAbandonItWhenStopped) {
    scene::ManualClock clock;
    scene::Scene world(clock);
    auto& fetcher = world.createRoot("Fetcher").addComponent<Fetcher>();
    server.on("/song", Reply("MThd"));
    server.on("/slow", Reply("too late").after(2s));

    fetcher.startRoutine(fetcher.fetch(http, server.url("/song")));
    scene::RoutineHandle slow = fetcher.startRoutine(fetcher.fetch(http, server.url("/slow")));
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (fetcher.results.empty() && std::chrono::steady_clock::now() < end) {
        http.poll(20);
        clock.step();
        world.update();
    }
    ASSERT_EQ(fetcher.results, std::vector<std::string>{"MThd"});

    // The slow one's routine stops (its object hidden, say): its transfer goes at the next
    // poll and the server sees the connection closed before it answered.
    ASSERT_TRUE(pumpUntil(http, [&] { return server.requests().size() == 2; }));
    fetcher.stopRoutine(slow);
    http.poll();
    EXPECT_EQ(http.transfers(), 0u);
    EXPECT_TRUE(server.waitForEarlyCloses(1, 5s));
    for (int i = 0; i < 5; ++i) {
        http.poll(10);
        clock.step();
        world.update();
    }
    EXPECT_EQ(fetcher.results.size(), 1u) << "a stopped routine is never resumed";
}

} // namespace
} // namespace tonvale::net::test
