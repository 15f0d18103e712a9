#pragma once
// A small HTTP/1.1 server on 127.0.0.1 (an ephemeral port) for the network tests. It answers on
// threads of its own, one per connection, and stops them all when destroyed. Every answer closes
// the connection.
//
//   /ok              200 "hello"
//   /missing         404 "not here"
//   /stall           reads the request and never answers
//   /drip            200 with Content-Length 100, then one byte every 200 ms
//   /big             200 with a body of 2 MiB and its Content-Length
//   /big-stream      200 with a body of 2 MiB and no Content-Length (ends at the close)
//   /cut             Content-Length 1000, 300 bytes, then the close
//   /file?n=N        200 with N bytes of filePattern()
//   /redirect?to=X   302 to X
//
// A test can also set its own answer for any path (setRoute): a body with a status, or a body cut
// short (the full Content-Length announced, half the body sent, then the close).
//
// stallPath(p) makes any other path p behave as /stall (a server that never answers there).
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class TestServer {
public:
    struct Route {
        enum class Kind { Answer, Cut };
        Kind kind = Kind::Answer;
        int status = 200;
        std::string body;
    };

    TestServer();
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& pathAndQuery) const;
    // Requests received for a path (without the query), and in all.
    int hits(const std::string& path) const;
    int requests() const;
    // The request line and headers of the last request for a path (without the query); "" for none.
    std::string lastHead(const std::string& path) const;
    // Answers the path (without the query) this way from now on; overrides the built-in paths.
    void setRoute(const std::string& path, Route route);
    // Requests for this path (without the query) are read and never answered, as /stall.
    void stallPath(const std::string& path);

    // The body of /file?n=N.
    static std::string filePattern(size_t n);
    // A port on 127.0.0.1 that refuses connections: held by a socket that never listens, for as
    // long as the process runs, so no other server can take it.
    static int closedPort();

private:
    void acceptLoop();
    void serve(int fd);

    int listen_ = -1;
    int wake_[2] = {-1, -1};  // written once at shutdown: readable for every waiting thread
    int port_ = 0;
    std::thread acceptor_;
    std::vector<std::thread> workers_;
    mutable std::mutex mutex_;
    std::map<std::string, int> hits_;
    std::map<std::string, std::string> heads_;
    std::map<std::string, Route> routes_;
    std::set<std::string> stalled_;
};
