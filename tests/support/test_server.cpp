/*
 * Serves canned HTTP answers on the loopback interface for network tests. One thread accepts
 * connections and starts a worker for each, which reads the request head, records it, picks an
 * answer and closes the connection. The recorded requests and the answers set by tests are shared
 * between threads under one mutex, which is never held while sending. Every blocking wait also
 * watches a pipe, so a single byte written on destruction ends all of them and lets the threads be
 * joined.
 */
#include "tests/support/test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

namespace {

// Port 0 leaves the choice of a free port to the system. boundPort() then finds out which one it
// was.
sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

int boundPort(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

// Waits for `events` on fd (or only for the wake pipe when fd < 0); false once the server stops.
bool waitFor(int fd, short events, int wake, int timeoutMs) {
    // The wake pipe comes first, so that a call without a socket can poll just that one entry by
    // passing a count of 1.
    pollfd p[2] = {{wake, POLLIN, 0}, {fd, events, 0}};
    int n = poll(p, fd >= 0 ? 2 : 1, timeoutMs);
    // A timeout (n == 0) also counts as true, which lets /drip use this function as a pause. An
    // error or hang-up on fd gives true as well, and the caller's next recv or send then sees it.
    return n >= 0 && !(p[0].revents & POLLIN);
}

// Sends everything, however many pieces the socket takes it in; false when the client is gone or
// the server stops.
bool sendAll(int fd, int wake, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        if (!waitFor(fd, POLLOUT, wake, -1)) return false;
        // MSG_DONTWAIT keeps a client that reads slowly from blocking the thread inside send(),
        // where it would not notice the wake pipe. MSG_NOSIGNAL turns a write to a closed
        // connection into an error instead of a SIGPIPE that would end the test process.
        ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// A negative length leaves Content-Length out, so only the close marks the end of the body.
// `extra` must be whole header lines, each with its own "\r\n".
std::string head(int status, const char* reason, long length, const std::string& extra = "") {
    std::string h = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nConnection: close\r\n";
    if (length >= 0) h += "Content-Length: " + std::to_string(length) + "\r\n";
    return h + extra + "\r\n";
}

}  // namespace

TestServer::TestServer() {
    if (pipe(wake_) != 0) std::abort();
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = loopback(0);
    bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listen_, 64);
    port_ = boundPort(listen_);
    // Started last, because the thread uses the pipe and the listening socket at once.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

TestServer::~TestServer() {
    (void)!write(wake_[1], "x", 1);
    // The acceptor goes first: it alone adds to workers_, so after this join the list can no
    // longer change while it is walked. The descriptors are closed only after all the joins, as
    // the threads poll them until they end.
    acceptor_.join();
    for (std::thread& t : workers_) t.join();
    close(listen_);
    close(wake_[0]);
    close(wake_[1]);
}

std::string TestServer::url(const std::string& pathAndQuery) const {
    return "http://127.0.0.1:" + std::to_string(port_) + pathAndQuery;
}

int TestServer::hits(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = hits_.find(path);
    return it == hits_.end() ? 0 : it->second;
}

int TestServer::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (auto& [path, count] : hits_) n += count;
    return n;
}

std::string TestServer::lastHead(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = heads_.find(path);
    return it == heads_.end() ? "" : it->second;
}

void TestServer::stallPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    stalled_.insert(path);
}

std::string TestServer::filePattern(size_t n) {
    std::string s(n, '\0');
    // Repeats the alphabet, so 28 bytes are "a" to "z" followed by "ab". A client can tell from
    // any byte whether part of the body was lost or shifted.
    for (size_t i = 0; i < n; ++i) s[i] = char('a' + i % 26);
    return s;
}

int TestServer::closedPort() {
    // Bound for the rest of the process and never listening: a connection is refused, and no other
    // socket (another test's server, in a test run in parallel) can take the port meanwhile.
    static const int port = [] {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = loopback(0);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::abort();
        return boundPort(fd);
    }();
    return port;
}

void TestServer::setRoute(const std::string& path, Route route) {
    std::lock_guard<std::mutex> lock(mutex_);
    routes_[path] = std::move(route);
}

void TestServer::acceptLoop() {
    while (waitFor(listen_, POLLIN, wake_[0], -1)) {
        int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        // Finished threads stay in the list until the destructor joins them.
        if (fd >= 0) workers_.emplace_back([this, fd] { serve(fd); });
    }
}

void TestServer::serve(int fd) {
    std::string request;
    // Reads up to the blank line that ends the headers, which may arrive in several pieces. A
    // request body is not waited for.
    while (request.find("\r\n\r\n") == std::string::npos) {
        char buf[4096];
        if (!waitFor(fd, POLLIN, wake_[0], -1)) break;
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, size_t(n));
    }
    // "GET /path?query HTTP/1.1"
    size_t sp1 = request.find(' '), sp2 = request.find(' ', sp1 + 1);
    // Without both spaces the target is empty, nothing is recorded and the answer is 400. When the
    // first space is missing, sp1 + 1 wraps to 0, so the second search simply starts at the
    // beginning.
    std::string target =
        sp1 == std::string::npos || sp2 == std::string::npos ? "" : request.substr(sp1 + 1, sp2 - sp1 - 1);
    // "/file?n=30" gives the path "/file" and the query "n=30". Without a "?" the whole target is
    // the path.
    std::string path = target.substr(0, target.find('?'));
    std::string query = target.size() > path.size() ? target.substr(path.size() + 1) : "";
    bool stalled = path == "/stall";
    std::optional<Route> route;
    if (!path.empty()) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++hits_[path];
        heads_[path] = request.substr(0, request.find("\r\n\r\n") + 2);
        stalled = stalled || stalled_.count(path) > 0;
        auto it = routes_.find(path);
        // Copied while the lock is held, so a later setRoute() cannot change the answer while it
        // is being sent.
        if (it != routes_.end()) route = it->second;
    }
    const int wake = wake_[0];
    const std::string big(2 << 20, 'b');
    // An answer set by the test comes before the built-in paths, but a stalled path comes before
    // that answer.
    if (route && !stalled) {
        const std::string& b = route->body;
        // The head still announces the full size: of a 10 byte body, 5 are sent before the close.
        std::string sent = route->kind == Route::Kind::Cut ? b.substr(0, b.size() / 2) : b;
        sendAll(fd, wake, head(route->status, route->status == 200 ? "OK" : "Failed", long(b.size())) + sent);
    } else if (path == "/ok") {
        sendAll(fd, wake, head(200, "OK", 5) + "hello");
    } else if (path == "/missing") {
        sendAll(fd, wake, head(404, "Not Found", 8) + "not here");
    } else if (stalled) {
        waitFor(fd, POLLIN, wake, -1);  // until the client gives up or the server stops
    } else if (path == "/drip") {
        bool open = sendAll(fd, wake, head(200, "OK", 100));
        // Each 200 ms pause waits on the wake pipe alone, so stopping the server does not have to
        // sit out the roughly 20 seconds of the full answer.
        for (int i = 0; open && i < 100; ++i) open = waitFor(-1, 0, wake, 200) && sendAll(fd, wake, "d");
    } else if (path == "/big") {
        sendAll(fd, wake, head(200, "OK", long(big.size())) + big);
    } else if (path == "/big-stream") {
        sendAll(fd, wake, head(200, "OK", -1) + big);
    } else if (path == "/cut") {
        sendAll(fd, wake, head(200, "OK", 1000) + std::string(300, 'c'));
    } else if (path == "/file") {
        std::string body = filePattern(std::stoul(query.substr(query.find('=') + 1)));
        sendAll(fd, wake, head(200, "OK", long(body.size())) + body);
    } else if (path == "/redirect") {
        sendAll(fd, wake, head(302, "Found", 0, "Location: " + query.substr(query.find('=') + 1) + "\r\n"));
    } else {
        sendAll(fd, wake, head(400, "Bad Request", 0));
    }
    shutdown(fd, SHUT_WR);
    close(fd);
}
