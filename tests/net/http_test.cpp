#include <fstream>
#include <map>

#include "engine/core/node.h"
#include "net_fixture.h"

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;
using engine::Trace;

namespace {

HttpRequest request(const std::string& url, const std::string& tag,
                    std::function<void(const HttpResponse&)> done) {
    HttpRequest r;
    r.url = url;
    r.tag = tag;
    r.connectTimeoutSec = 2;
    r.done = std::move(done);
    return r;
}

}  // namespace

// Every kind of server answer, all in flight at once: each ends with the right result, once,
// inside poll() and never inside send(), and leaves one "http" trace event.
TEST_F(NetTest, EachServerAnswerEndsWithItsResult) {
    std::string secretPath = rt.dataDir() + "/secret.txt";
    std::ofstream(secretPath) << "top secret";
    struct Case {
        std::string tag, url;
        bool succeed;
        long status;
        std::string body;   // exact, when the transfer succeeds
        std::string error;  // a part of the error, when it fails
        bool reachesServer;
    };
    const std::vector<Case> cases = {
        {"200", server.url("/ok"), true, 200, "hello", "", true},
        {"404", server.url("/missing"), true, 404, "not here", "", true},
        {"refused", "http://127.0.0.1:" + std::to_string(TestServer::closedPort()) + "/ok", false, 0, "", "",
         false},
        {"stall", server.url("/stall"), false, 0, "", "", true},
        {"drip", server.url("/drip"), false, 200, "", "", true},
        {"redirect", server.url("/redirect?to=/ok"), true, 200, "hello", "", true},
        {"redirect to a file", server.url("/redirect?to=file://" + secretPath), false, 302, "", "", true},
        {"not http", "file://" + secretPath, false, 0, "", "http", false},
    };

    std::map<std::string, std::vector<HttpResponse>> got;
    for (const Case& c : cases)
        HttpClient::instance()->send(
            request(c.url, c.tag, [&](const HttpResponse& r) { got[r.tag].push_back(r); }));
    EXPECT_EQ(HttpClient::instance()->inFlight(), cases.size());
    EXPECT_TRUE(got.empty());
    ASSERT_TRUE(pumpUntil([&] { return HttpClient::instance()->inFlight() == 0; }));

    int reaching = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        ASSERT_EQ(got[c.tag].size(), 1u);
        const HttpResponse& r = got[c.tag][0];
        EXPECT_EQ(r.succeed, c.succeed);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.url, c.url);
        if (c.succeed) {
            EXPECT_EQ(r.body, c.body);
            EXPECT_EQ(r.error, "");
        } else {
            EXPECT_NE(r.error, "");
            EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
            EXPECT_LE(r.body.size(), size_t(1 << 20));
            EXPECT_EQ(r.body.find("secret"), std::string::npos);
        }
        EXPECT_EQ(Trace::get().count("http",
                                     {{"tag", c.tag}, {"url", c.url}, {"status", std::to_string(c.status)}}),
                  1u);
        reaching += c.reachesServer;
    }
    EXPECT_EQ(server.requests(), reaching + 1);  // the followed redirect asks twice
}

// The body cap of a client whose limits nobody set is 1 MiB, to the byte: a body of exactly that
// arrives whole, one byte more fails, whether its length is announced or not (/big-stream: 2 MiB
// up to the close).
TEST_F(NetTest, TheBodyCapIsOneMebibyteToTheByte) {
    HttpClient::dropInstance();  // the fixture's limits go with it: a new client has its own
    struct Case {
        std::string tag, url;
        size_t body;  // bytes received when it succeeds; 0 when it fails
    };
    const std::vector<Case> cases = {
        {"exactly 1 MiB", server.url("/file?n=1048576"), 1048576},
        {"a byte more", server.url("/file?n=1048577"), 0},
        {"2 MiB, no length", server.url("/big-stream"), 0},
    };
    std::map<std::string, HttpResponse> got;
    for (const Case& c : cases)
        HttpClient::instance()->send(request(c.url, c.tag, [&](const HttpResponse& r) { got[r.tag] = r; }));
    ASSERT_TRUE(pumpUntil([&] { return HttpClient::instance()->inFlight() == 0; }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        ASSERT_EQ(got.count(c.tag), 1u);
        const HttpResponse& r = got[c.tag];
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.succeed, c.body > 0);
        EXPECT_EQ(r.error, c.body > 0 ? "" : "body over 1048576 bytes: cut off");
        if (c.body > 0) {
            EXPECT_EQ(r.body.size(), c.body);
            EXPECT_TRUE(r.body == TestServer::filePattern(c.body)) << "the body as sent";
        } else {
            EXPECT_LE(r.body.size(), size_t(1048576)) << "nothing past the cap is kept";
        }
    }
}

// The user agent is the run's, not one client's: a client made after another was dropped (the
// splash drops the one the promotion used) still names the game; an empty name sends none.
TEST_F(NetTest, EveryClientOfTheRunSendsTheRunsUserAgent) {
    auto headOfOneRequest = [&] {
        bool done = false;
        auto sink = [&](const HttpResponse&) { done = true; };
        HttpClient::instance()->send(request(server.url("/ok"), "ua", sink));
        EXPECT_TRUE(pumpUntil([&] { return done; }));
        return server.lastHead("/ok");
    };
    HttpClient::setUserAgent("Quillonbergstead");
    HttpClient::dropInstance();
    EXPECT_NE(headOfOneRequest().find("\r\nUser-Agent: Quillonbergstead\r\n"), std::string::npos);
    HttpClient::setUserAgent("");
    EXPECT_EQ(headOfOneRequest().find("User-Agent:"), std::string::npos);
}

TEST_F(NetTest, DestroyingTheClientCancelsWhatIsInFlight) {
    int completions = 0;
    auto count = [&](const HttpResponse&) { ++completions; };
    HttpClient::instance()->send(request(server.url("/stall"), "a", count));
    HttpClient::instance()->send(request(server.url("/drip"), "b", count));
    ASSERT_TRUE(pumpUntil([&] { return server.hits("/stall") == 1 && server.hits("/drip") == 1; }));
    HttpClient::instance()->send(request("ftp://127.0.0.1/x", "c", count));  // would fail at the next poll
    ASSERT_EQ(HttpClient::instance()->inFlight(), 3u);
    HttpClient::dropInstance();

    HttpClient::instance()->setLimits(2, 1 << 20);
    EXPECT_EQ(HttpClient::instance()->inFlight(), 0u);
    HttpClient::instance()->send(request(server.url("/ok"), "after", count));
    ASSERT_TRUE(pumpUntil([&] { return HttpClient::instance()->inFlight() == 0; }));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(Trace::get().count("http"), 1u);
    EXPECT_EQ(Trace::get().count("http", {{"tag", "after"}}), 1u);
}

// A completion that destroys the client: the completions due in the same poll never run.
TEST_F(NetTest, DestroyingTheClientInsideACompletionDropsTheRest) {
    int completions = 0;
    auto destroy = [&](const HttpResponse&) {
        ++completions;
        HttpClient::dropInstance();
    };
    for (const char* tag : {"a", "b", "c"})
        HttpClient::instance()->send(request("ftp://127.0.0.1/x", tag, destroy));
    HttpClient::instance()->poll(0);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(HttpClient::instance()->inFlight(), 0u);
}

TEST_F(NetTest, ACompletionWhoseOwnerIsGoneIsDropped) {
    auto* kept = new engine::Node();
    auto* gone = new engine::Node();
    std::vector<std::string> done;
    for (auto [owner, tag] : {std::pair{kept, "kept"}, std::pair{gone, "gone"}}) {
        HttpRequest r =
            request(server.url("/ok"), tag, [&](const HttpResponse& resp) { done.push_back(resp.tag); });
        r.setOwner(owner);
        HttpClient::instance()->send(std::move(r));
    }
    gone->release();
    ASSERT_TRUE(pumpUntil([&] { return HttpClient::instance()->inFlight() == 0; }));
    EXPECT_EQ(done, std::vector<std::string>{"kept"});
    EXPECT_EQ(Trace::get().count("http", {{"status", "200"}}), 2u);
    kept->release();
}
