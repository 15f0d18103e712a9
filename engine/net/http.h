#pragma once
// HTTP on libcurl's multi interface, driven by the frame loop.
//
// Nothing runs on a thread of its own: the platform calls HttpClient::poll() once per frame and
// every completion (of requests and of engine::Downloader transfers, which share this client's
// multi handle) runs inside that call, on the main thread.
//
// Only http and https are fetched, also through redirects; TLS peers are verified. Each transfer
// ends after the overall limit (a stalling or dripping server) and fails when its body passes the
// size cap (the rest is not read).
//
// Trace: "http" {url, tag, status} when a request completes (status 0 when no response came). A
// request cancelled by dropInstance() is not recorded and its completion never runs; it is logged
// with its URL ("http: dropped the unfinished request for URL").
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/ref.h"

namespace engine {

struct HttpResponse {
    bool succeed = false;  // the transfer completed without a transport error, whatever the status
    long status = 0;       // the HTTP status; 0 when no response came
    std::string body;
    std::string url, tag, error;
};

struct HttpRequest {
    std::string url, tag;
    long connectTimeoutSec = 30;
    std::function<void(const HttpResponse&)> done;
    // A completion bound to an owner (a screen, a node) is dropped when the owner is gone.
    WeakRef<Ref> owner;
    bool hasOwner = false;
    void setOwner(Ref* r) {
        owner = WeakRef<Ref>(r);
        hasOwner = true;
    }
};

// How a transfer ended.
struct TransferEnd {
    bool completed = false;  // no transport error
    long status = 0;
    std::string error;
};

// What a transfer does with what arrives; the machinery under send() and the downloader.
struct TransferSink {
    // Body bytes; returning false fails the transfer.
    std::function<bool(const char* data, size_t size)> write;
    // Bytes received so far and the announced total (0 when unknown), after data arrived in a poll.
    std::function<void(double now, double total)> progress;
    std::function<void(const TransferEnd&)> done;
    // The transfer was cancelled (no done): the owner's clean-up; may not call the client.
    std::function<void()> cancelled;
};

class HttpClient {
public:
    static HttpClient* instance();
    // Cancels everything in flight (completions never run) and frees the client.
    static void dropInstance();

    void send(HttpRequest req);
    // Runs transfers, waits up to maxWaitSeconds for network activity while any are in flight,
    // runs them again, then delivers progress and completions.
    void poll(double maxWaitSeconds);
    size_t inFlight() const { return transfers_.size(); }
    // The overall time limit of a transfer (seconds) and the body size cap (bytes), for new transfers.
    void setLimits(double overallSeconds, size_t maxBody);
    // The User-Agent of new transfers for the whole run (the game's name), whichever client sends
    // them; empty: none is sent.
    static void setUserAgent(const std::string& agent);

    // Starts a transfer; its sink runs inside poll(). A non-http(s) URL, or a non-empty refusal,
    // makes no request: the transfer fails with that reason at the next poll. Returns its id.
    unsigned long startTransfer(const std::string& url, long connectTimeoutSec, TransferSink sink,
                                const std::string& refusal = "");
    // Stops a transfer without its done (its cancelled runs). Unknown ids are ignored.
    void cancelTransfer(unsigned long id);

    struct Transfer;

private:
    HttpClient();
    ~HttpClient();
    bool ready();
    bool deliverProgress(unsigned long generation);

    void* multi_ = nullptr;  // CURLM; null until the first transfer
    std::map<unsigned long, std::unique_ptr<Transfer>> transfers_;
    unsigned long nextId_ = 1;
    double overallSeconds_ = 15;
    size_t maxBody_ = 1 << 20;
    bool polling_ = false;
};

}  // namespace engine
