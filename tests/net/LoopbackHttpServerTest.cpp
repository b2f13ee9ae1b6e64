// The test server itself, seen through libcurl's blocking interface: what the client tests rely
// on it to send.
#include "LoopbackHttpServer.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::chrono_literals;

struct Fetched {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
};

size_t append(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

Fetched fetch(const std::string& url, long timeoutMs = 5000) {
    Fetched f;
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, append);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &f.body);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L); // let "/../" reach the server
    f.code = curl_easy_perform(easy);
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &f.status);
    curl_easy_cleanup(easy);
    return f;
}

TEST(LoopbackHttpServer, AnswersWithTheReplyForThePathAndRecordsTheRequest) {
    LoopbackHttpServer server;
    server.on("/a", LoopbackHttpServer::Reply("hello", 201).withHeader("X-Extra", "1"));
    Fetched a = fetch(server.url("/a"));
    EXPECT_EQ(a.code, CURLE_OK);
    EXPECT_EQ(a.status, 201);
    EXPECT_EQ(a.body, "hello");

    Fetched missing = fetch(server.url("/b?q=1"));
    EXPECT_EQ(missing.status, 404);

    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].method, "GET");
    EXPECT_EQ(reqs[0].target, "/a");
    EXPECT_EQ(reqs[0].version, "HTTP/1.1");
    EXPECT_EQ(reqs[0].header("host"), "127.0.0.1:" + std::to_string(server.port()));
    EXPECT_EQ(reqs[1].target, "/b?q=1");
    EXPECT_EQ(server.hits("/a"), 1u);
}

TEST(LoopbackHttpServer, TruncatedBodyEndsInAPartialTransfer) {
    LoopbackHttpServer server;
    server.on("/t", LoopbackHttpServer::Reply(std::string(1000, 'y')).truncatedAt(10));
    Fetched f = fetch(server.url("/t"));
    EXPECT_EQ(f.code, CURLE_PARTIAL_FILE);
    EXPECT_EQ(f.body, std::string(10, 'y'));
}

TEST(LoopbackHttpServer, NeverAnsweringHoldsTheConnectionAndSeesTheClientLeave) {
    LoopbackHttpServer server;
    server.on("/never", LoopbackHttpServer::Reply::neverAnswering());
    Fetched f = fetch(server.url("/never"), 200);
    EXPECT_EQ(f.code, CURLE_OPERATION_TIMEDOUT);
    EXPECT_TRUE(server.waitForEarlyCloses(1, 5s));
    EXPECT_TRUE(server.waitForOpenConnections(0, 5s));
}

TEST(LoopbackHttpServer, DelayedAndHungUpReplies) {
    LoopbackHttpServer server;
    server.on("/slow", LoopbackHttpServer::Reply("late").after(600ms));
    server.on("/gone", LoopbackHttpServer::Reply::hangingUp());
    EXPECT_EQ(fetch(server.url("/slow"), 200).code, CURLE_OPERATION_TIMEDOUT);
    EXPECT_EQ(fetch(server.url("/slow")).body, "late");
    EXPECT_EQ(fetch(server.url("/gone")).code, CURLE_GOT_NOTHING);
}

TEST(LoopbackHttpServer, ServesAFolderAndRefusesToLeaveIt) {
    LoopbackHttpServer server;
    std::string folder = TONVALE_SOURCE_DIR "/tests/support";
    server.serveFolder(folder);
    Fetched f = fetch(server.url("/CMakeLists.txt"));
    EXPECT_EQ(f.status, 200);
    EXPECT_NE(f.body.find("tonvale_loopback_http_server"), std::string::npos);
    EXPECT_EQ(fetch(server.url("/../support/CMakeLists.txt")).status, 404);
    EXPECT_EQ(fetch(server.url("/")).status, 404);
}

} // namespace
