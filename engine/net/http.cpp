/*
 * Runs HTTP transfers on one thread through a libcurl multi handle that is set up with the first
 * transfer. startTransfer only registers a transfer; poll moves the bytes, reports progress, then
 * takes ended transfers out of the map and calls their done. The write callback runs inside
 * libcurl's perform call, while progress and done run after it. Because those may destroy the
 * client, poll compares a global generation number after them and returns without touching members
 * if it moved. send is a layer on top that collects the body in memory.
 */
#include "engine/net/http.h"

#include <curl/curl.h>

#include <tuple>
#include <utility>
#include <vector>

#include "engine/core/loaded_library.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/trace.h"
#include "engine/net/url.h"

namespace engine {

// libcurl holds raw pointers to this object and its error buffer, so it must stay at one address
// and outlive the easy handle. It is heap-allocated, and moving the unique_ptr does not move it.
struct HttpClient::Transfer {
    unsigned long id = 0;
    std::string url;
    CURL* easy = nullptr;  // null when refused: it fails at the next poll
    TransferSink sink;
    std::string refusal;
    // Copied from maxBody_ at the start, so a later setLimits does not change a running transfer.
    size_t cap = 0;
    // received counts bytes the sink accepted; reported is its value at the last progress call.
    size_t received = 0, reported = 0;
    bool tooBig = false;
    char error[CURL_ERROR_SIZE] = {};
};

namespace {

// libcurl, opened with the first transfer: with its TLS, Kerberos, LDAP and SSH libraries it is
// some two dozen libraries (about 10 ms of loading before main) that a run without network work
// never uses. Kept open for the process.
struct Curl {
    // decltype takes the signatures from curl.h without linking against the library. The pointers
    // may be called only after open() has returned true.
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_global_cleanup) global_cleanup = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_multi_strerror) multi_strerror = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;

    // False (with a log line, once) when no libcurl can be loaded.
    bool open() {
        // Loading is tried once; after a failure later transfers are refused at once. A single
        // missing symbol counts as a failure too.
        if (ready) return true;
        if (tried) return false;
        tried = true;
        ready = lib.open({"libcurl.so.4", "libcurl-gnutls.so.4", "libcurl.so"}) &&
                lib.bind(global_init, "curl_global_init") &&
                lib.bind(global_cleanup, "curl_global_cleanup") && lib.bind(multi_init, "curl_multi_init") &&
                lib.bind(multi_cleanup, "curl_multi_cleanup") &&
                lib.bind(multi_add_handle, "curl_multi_add_handle") &&
                lib.bind(multi_remove_handle, "curl_multi_remove_handle") &&
                lib.bind(multi_perform, "curl_multi_perform") && lib.bind(multi_poll, "curl_multi_poll") &&
                lib.bind(multi_info_read, "curl_multi_info_read") &&
                lib.bind(multi_strerror, "curl_multi_strerror") && lib.bind(easy_init, "curl_easy_init") &&
                lib.bind(easy_cleanup, "curl_easy_cleanup") && lib.bind(easy_setopt, "curl_easy_setopt") &&
                lib.bind(easy_getinfo, "curl_easy_getinfo") && lib.bind(easy_strerror, "curl_easy_strerror");
        if (!ready) {
            log("http: cannot load libcurl (%s): no transfer can be made", lib.why().c_str());
            lib.close();
        }
        return ready;
    }

private:
    LoadedLibrary lib;
    bool ready = false;
    bool tried = false;
};
Curl curl;

HttpClient* g_client = nullptr;
unsigned long g_generation = 0;  // moves on when the client is destroyed, so poll() notices

// Returning fewer bytes than offered makes libcurl abort the transfer. The check comes before the
// write, so the sink never gets more than cap bytes: with cap 100 and 90 received, a chunk of 20
// is dropped whole and tooBig records why.
size_t onData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<HttpClient::Transfer*>(user);
    size_t bytes = size * count;
    if (t->received + bytes > t->cap) {
        t->tooBig = true;
        return 0;
    }
    if (t->sink.write && !t->sink.write(data, bytes)) return 0;
    t->received += bytes;
    return bytes;
}

// Runs the transfer's done; false when that destroyed the client.
bool deliver(std::unique_ptr<HttpClient::Transfer> t, const TransferEnd& end, unsigned long generation) {
    if (t->sink.done) t->sink.done(end);
    // Both values live outside the client, so this comparison is valid even after done has deleted
    // it.
    return generation == g_generation;
}
}  // namespace

HttpClient* HttpClient::instance() {
    if (!g_client) {
        g_client = new HttpClient();
        if (Runtime* rt = Runtime::current()) rt->atShutdown(&HttpClient::dropInstance);
    }
    return g_client;
}

void HttpClient::dropInstance() {
    if (!g_client) return;
    // The generation moves before the delete, so a poll() further up the stack sees the change.
    // g_client is already null while the destructor runs, so the cancelled callbacks cannot reach
    // the dying client through instance().
    ++g_generation;
    delete std::exchange(g_client, nullptr);
}

HttpClient::HttpClient() = default;

HttpClient::~HttpClient() {
    for (auto& [id, t] : transfers_) log("http: dropped the unfinished request for %s", t->url.c_str());
    while (!transfers_.empty()) cancelTransfer(transfers_.begin()->first);
    // Without a multi handle there is nothing to undo: ready() either never initialised libcurl or
    // already balanced its global_init. Otherwise the easy handles are gone by now, as
    // multi_cleanup needs.
    if (!multi_) return;
    curl.multi_cleanup(multi_);
    curl.global_cleanup();
}

// libcurl and the multi handle, made with the first transfer.
bool HttpClient::ready() {
    if (multi_) return true;
    if (!curl.open()) return false;
    curl.global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl.multi_init();
    // Balances global_init, so the next transfer can try the whole setup again.
    if (!multi_) curl.global_cleanup();
    return multi_ != nullptr;
}

namespace {
std::string g_userAgent;
}

void HttpClient::setUserAgent(const std::string& agent) {
    g_userAgent = agent;
}

void HttpClient::setLimits(double overallSeconds, size_t maxBody) {
    overallSeconds_ = overallSeconds;
    maxBody_ = maxBody;
}

// A refused transfer is still stored, with a null easy handle, and fails through done at the next
// poll. So the caller has the id before any callback runs and handles all failures in one place.
unsigned long HttpClient::startTransfer(const std::string& url, long connectTimeoutSec, TransferSink sink,
                                        const std::string& refusal) {
    auto t = std::make_unique<Transfer>();
    t->id = nextId_++;
    t->url = url;
    t->sink = std::move(sink);
    t->cap = maxBody_;
    t->refusal = !refusal.empty() ? refusal : isHttpUrl(url) ? "" : "only http and https URLs are fetched";
    if (t->refusal.empty() && !ready()) t->refusal = "libcurl is not available";
    if (t->refusal.empty()) {
        CURL* e = curl.easy_init();
        curl.easy_setopt(e, CURLOPT_URL, url.c_str());
        // Lets poll() get from a finished easy handle back to its Transfer.
        curl.easy_setopt(e, CURLOPT_PRIVATE, t.get());
        curl.easy_setopt(e, CURLOPT_WRITEFUNCTION, &onData);
        curl.easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl.easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
        curl.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl.easy_setopt(e, CURLOPT_CONNECTTIMEOUT, connectTimeoutSec > 0 ? connectTimeoutSec : 30L);
        // libcurl takes 0 as no limit, so tiny or zero values become 1 ms: 2.5 seconds gives 2500,
        // 0 gives 1.
        curl.easy_setopt(e, CURLOPT_TIMEOUT_MS, overallSeconds_ > 0.001 ? long(overallSeconds_ * 1000) : 1L);
        // Stops a body whose declared length is over the cap before it is read; onData catches
        // those that declare none.
        curl.easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxBody_));
        curl.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl.easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl.easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
        // Redirect targets are chosen by the server and do not pass isHttpUrl, so the protocol
        // limit is set for them as well.
        curl.easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl.easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl.easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!g_userAgent.empty()) curl.easy_setopt(e, CURLOPT_USERAGENT, g_userAgent.c_str());
        CURLMcode rc = curl.multi_add_handle(multi_, e);
        if (rc == CURLM_OK) {
            t->easy = e;
        } else {
            curl.easy_cleanup(e);
            t->refusal = curl.multi_strerror(rc);
        }
    }
    unsigned long id = t->id;
    transfers_.emplace(id, std::move(t));
    return id;
}

void HttpClient::cancelTransfer(unsigned long id) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    std::unique_ptr<Transfer> t = std::move(it->second);
    // The entry leaves the map before cancelled runs, so the callback may start or cancel other
    // transfers, and cancelling this id again does nothing.
    transfers_.erase(it);
    if (t->easy) {
        curl.multi_remove_handle(multi_, t->easy);
        curl.easy_cleanup(t->easy);
    }
    if (t->sink.cancelled) t->sink.cancelled();
}

bool HttpClient::deliverProgress(unsigned long generation) {
    // Progress is collected first and delivered afterwards, since a callback may change transfers_
    // and break an iteration over it. A transfer gets at most one report per poll, and none if no
    // bytes arrived since the last.
    std::vector<std::tuple<unsigned long, double, double>> news;
    for (auto& [id, t] : transfers_) {
        if (!t->easy || !t->sink.progress || t->received == t->reported) continue;
        t->reported = t->received;
        curl_off_t total = -1;
        curl.easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
        // An unknown length is reported as a total of 0: 5000 bytes without a declared length give
        // (5000, 0).
        news.emplace_back(id, double(t->received), total > 0 ? double(total) : 0.0);
    }
    for (auto& [id, now, total] : news) {
        auto it = transfers_.find(id);
        if (it == transfers_.end()) continue;  // cancelled by an earlier callback
        // A copy, because the callback may cancel its own transfer and so destroy the stored
        // function while it runs.
        auto progress = it->second->sink.progress;
        progress(now, total);
        if (generation != g_generation) return false;
    }
    return true;
}

void HttpClient::poll(double maxWaitSeconds) {
    // A poll() called from within a callback returns here, so libcurl is not re-entered.
    if (polling_ || transfers_.empty()) return;
    polling_ = true;
    const unsigned long generation = g_generation;
    int running = 0;
    if (multi_) curl.multi_perform(multi_, &running);
    if (running > 0 && maxWaitSeconds > 0) {
        // Waits for network activity up to the limit, 0.5 giving 500 ms, then performs again so
        // that data which just arrived is handled in this call.
        curl.multi_poll(multi_, nullptr, 0, int(maxWaitSeconds * 1000), nullptr);
        curl.multi_perform(multi_, &running);
    }
    // On false the client is gone, so polling_ must not be reset; the same holds for the returns
    // below.
    if (!deliverProgress(generation)) return;

    // Callbacks may start or cancel transfers and destroy the client: take one transfer out at a time.
    std::vector<unsigned long> refused;
    for (auto& [id, t] : transfers_)
        if (!t->easy) refused.push_back(id);
    for (unsigned long id : refused) {
        auto it = transfers_.find(id);
        if (it == transfers_.end()) continue;
        std::unique_ptr<Transfer> t = std::move(it->second);
        transfers_.erase(it);
        TransferEnd end;
        end.error = t->refusal;
        if (!deliver(std::move(t), end, generation)) return;
    }
    int left = 0;
    while (CURLMsg* msg = multi_ ? curl.multi_info_read(multi_, &left) : nullptr) {
        if (msg->msg != CURLMSG_DONE) continue;
        // The message is invalid once its handle is removed from the multi handle, so its fields
        // are copied first.
        CURL* easy = msg->easy_handle;
        CURLcode result = msg->data.result;
        Transfer* raw = nullptr;
        curl.easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
        // The lookup finds an entry because cancelTransfer takes the handle out of the multi
        // handle along with the map entry.
        auto it = transfers_.find(raw->id);
        std::unique_ptr<Transfer> t = std::move(it->second);
        transfers_.erase(it);
        TransferEnd end;
        curl.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &end.status);
        end.completed = result == CURLE_OK;
        // An abort by onData reaches here as a plain write error, so tooBig is checked first to
        // give the real cause.
        if (t->tooBig || result == CURLE_FILESIZE_EXCEEDED)
            end.error = "body over " + std::to_string(t->cap) + " bytes: cut off";
        else if (!end.completed)
            end.error = t->error[0] ? t->error : curl.easy_strerror(result);
        curl.multi_remove_handle(multi_, easy);
        curl.easy_cleanup(easy);
        t->easy = nullptr;
        if (!deliver(std::move(t), end, generation)) return;
    }
    polling_ = false;
}

void HttpClient::send(HttpRequest req) {
    auto body = std::make_shared<std::string>();
    TransferSink sink;
    // The body is shared by the write and done callbacks and stays in memory until done hands it
    // over.
    sink.write = [body](const char* data, size_t size) {
        body->append(data, size);
        return true;
    };
    std::string url = req.url;
    long connectTimeout = req.connectTimeoutSec;
    sink.done = [req = std::move(req), body](const TransferEnd& end) {
        Trace::get().record("http", {{"url", jsonText(req.url)},
                                     {"tag", jsonText(req.tag)},
                                     {"status", json_integer(end.status)}});
        if (!end.completed) log("http: %s failed: %s", req.url.c_str(), end.error.c_str());
        if (req.hasOwner && !req.owner) {
            log("http: the owner of %s is gone: its completion is dropped", req.url.c_str());
            return;
        }
        if (!req.done) return;
        HttpResponse r;
        // succeed means the exchange completed, not that the status was good: a 404 with its full
        // body gives true and 404.
        r.succeed = end.completed;
        r.status = end.status;
        r.body = std::move(*body);
        r.url = req.url;
        r.tag = req.tag;
        r.error = end.error;
        req.done(r);
    };
    startTransfer(url, connectTimeout, std::move(sink));
}

}  // namespace engine
