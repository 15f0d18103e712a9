#include "engine/net/http.h"

#include <curl/curl.h>

#include <tuple>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/trace.h"
#include "engine/net/url.h"

namespace engine {

struct HttpClient::Transfer {
    unsigned long id = 0;
    CURL* easy = nullptr;  // null when refused: it fails at the next poll
    TransferSink sink;
    std::string refusal;
    size_t cap = 0;
    size_t received = 0, reported = 0;
    bool tooBig = false;
    char error[CURL_ERROR_SIZE] = {};
};

namespace {
HttpClient* g_client = nullptr;
unsigned long g_generation = 0;  // moves on when the client is destroyed, so poll() notices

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
    ++g_generation;
    delete std::exchange(g_client, nullptr);
}

HttpClient::HttpClient() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
}

HttpClient::~HttpClient() {
    while (!transfers_.empty()) cancelTransfer(transfers_.begin()->first);
    curl_multi_cleanup(multi_);
    curl_global_cleanup();
}

void HttpClient::setLimits(double overallSeconds, size_t maxBody) {
    overallSeconds_ = overallSeconds;
    maxBody_ = maxBody;
}

unsigned long HttpClient::startTransfer(const std::string& url, long connectTimeoutSec, TransferSink sink,
                                        const std::string& refusal) {
    auto t = std::make_unique<Transfer>();
    t->id = nextId_++;
    t->sink = std::move(sink);
    t->cap = maxBody_;
    t->refusal = !refusal.empty() ? refusal : isHttpUrl(url) ? "" : "only http and https URLs are fetched";
    if (t->refusal.empty()) {
        CURL* e = curl_easy_init();
        curl_easy_setopt(e, CURLOPT_URL, url.c_str());
        curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &onData);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, connectTimeoutSec > 0 ? connectTimeoutSec : 30L);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, overallSeconds_ > 0.001 ? long(overallSeconds_ * 1000) : 1L);
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxBody_));
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(e, CURLOPT_USERAGENT, "Quillonbergstead");
        CURLMcode rc = curl_multi_add_handle(multi_, e);
        if (rc == CURLM_OK) {
            t->easy = e;
        } else {
            curl_easy_cleanup(e);
            t->refusal = curl_multi_strerror(rc);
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
    transfers_.erase(it);
    if (t->easy) {
        curl_multi_remove_handle(multi_, t->easy);
        curl_easy_cleanup(t->easy);
    }
    if (t->sink.cancelled) t->sink.cancelled();
}

bool HttpClient::deliverProgress(unsigned long generation) {
    std::vector<std::tuple<unsigned long, double, double>> news;
    for (auto& [id, t] : transfers_) {
        if (!t->easy || !t->sink.progress || t->received == t->reported) continue;
        t->reported = t->received;
        curl_off_t total = -1;
        curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
        news.emplace_back(id, double(t->received), total > 0 ? double(total) : 0.0);
    }
    for (auto& [id, now, total] : news) {
        auto it = transfers_.find(id);
        if (it == transfers_.end()) continue;  // cancelled by an earlier callback
        auto progress = it->second->sink.progress;
        progress(now, total);
        if (generation != g_generation) return false;
    }
    return true;
}

void HttpClient::poll(double maxWaitSeconds) {
    if (polling_ || transfers_.empty()) return;
    polling_ = true;
    const unsigned long generation = g_generation;
    int running = 0;
    curl_multi_perform(multi_, &running);
    if (running > 0 && maxWaitSeconds > 0) {
        curl_multi_poll(multi_, nullptr, 0, int(maxWaitSeconds * 1000), nullptr);
        curl_multi_perform(multi_, &running);
    }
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
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* easy = msg->easy_handle;
        CURLcode result = msg->data.result;
        Transfer* raw = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
        auto it = transfers_.find(raw->id);
        std::unique_ptr<Transfer> t = std::move(it->second);
        transfers_.erase(it);
        TransferEnd end;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &end.status);
        end.completed = result == CURLE_OK;
        if (t->tooBig || result == CURLE_FILESIZE_EXCEEDED)
            end.error = "body over " + std::to_string(t->cap) + " bytes: cut off";
        else if (!end.completed)
            end.error = t->error[0] ? t->error : curl_easy_strerror(result);
        curl_multi_remove_handle(multi_, easy);
        curl_easy_cleanup(easy);
        t->easy = nullptr;
        if (!deliver(std::move(t), end, generation)) return;
    }
    polling_ = false;
}

void HttpClient::send(HttpRequest req) {
    auto body = std::make_shared<std::string>();
    TransferSink sink;
    sink.write = [body](const char* data, size_t size) {
        body->append(data, size);
        return true;
    };
    std::string url = req.url;
    long connectTimeout = req.connectTimeoutSec;
    sink.done = [req = std::move(req), body](const TransferEnd& end) {
        Trace::get().record("http", {{"url", json_string(req.url.c_str())},
                                     {"tag", json_string(req.tag.c_str())},
                                     {"status", json_integer(end.status)}});
        if (!end.completed) log("http: %s failed: %s", req.url.c_str(), end.error.c_str());
        if (req.hasOwner && !req.owner) {
            log("http: the owner of %s is gone: its completion is dropped", req.url.c_str());
            return;
        }
        if (!req.done) return;
        HttpResponse r;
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
