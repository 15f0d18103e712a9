/*
 * Turns jobs into Units and gives the HTTP client a sink of callbacks for them, so that body bytes
 * flow into Unit::write. The units_ map owns a Unit from the start of its transfer until finish or
 * drop takes it out; the transfer id links the two sides. finish closes and renames the file or
 * discards it, records the trace, and runs the user's callback last.
 */
#include "engine/net/downloader.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/net/http.h"

namespace engine {

struct Downloader::Unit {
    std::string batch, url, path, temp;
    std::FILE* file = nullptr;  // opened (and its folder made) at the first byte
    bool writeFailed = false;

    // writeFailed stays set after a failure, so a failed open is not tried again and the unit
    // cannot end as a success. Returning false makes the client abort the transfer.
    bool write(const char* data, size_t size) {
        if (!file && !writeFailed) {
            // With ec the call does not throw; a folder that cannot be made shows up as a failed
            // fopen.
            std::error_code ec;
            std::filesystem::create_directories(std::filesystem::path(temp).parent_path(), ec);
            file = std::fopen(temp.c_str(), "wb");
        }
        if (!file || std::fwrite(data, 1, size, file) != size) writeFailed = true;
        return !writeFailed;
    }
    // Closes and removes the temporary file.
    void discard() {
        if (file) std::fclose(file);
        file = nullptr;
        std::remove(temp.c_str());
    }
};

Downloader::Downloader() = default;

// cancelTransfer calls back into drop, which erases the unit, so the loop takes the first entry
// again instead of iterating.
Downloader::~Downloader() {
    while (!units_.empty()) HttpClient::instance()->cancelTransfer(units_.begin()->first);
}

void Downloader::downloadBatch(const std::vector<DownloadJob>& units, const std::string& id,
                               long connectTimeoutSec) {
    static unsigned long serial = 0;
    HttpClient* client = HttpClient::instance();
    for (const DownloadJob& u : units) {
        auto unit = std::make_unique<Unit>();
        unit->batch = id;
        unit->url = u.url;
        unit->path = Files::instance()->writablePathFor(u.storageName);
        std::string refusal;
        if (unit->path.empty()) {
            refusal = "refused storage name \"" + u.storageName + "\"";
        } else {
            // The serial is shared by all downloaders: two jobs for a.png may write a.png.part1
            // and a.png.part2 and never mix bytes.
            unit->temp = unit->path + ".part" + std::to_string(++serial);
        }
        Unit* raw = unit.get();
        TransferSink sink;
        sink.write = [raw](const char* data, size_t size) { return raw->write(data, size); };
        auto tid = std::make_shared<unsigned long>(0);  // known once started
        sink.progress = [this, raw](double now, double total) {
            auto cb = onProgress;
            if (cb) cb(raw->batch, now, total);
        };
        sink.done = [this, tid](const TransferEnd& end) {
            finish(*tid, end.status, end.completed, end.error);
        };
        sink.cancelled = [this, tid] { drop(*tid); };
        *tid = client->startTransfer(u.url, connectTimeoutSec, std::move(sink), refusal);
        // startTransfer runs no callback itself, even for a refusal, so the id and this entry are
        // in place before finish or drop looks for them.
        units_.emplace(*tid, std::move(unit));
    }
}

void Downloader::drop(unsigned long transfer) {
    auto it = units_.find(transfer);
    if (it == units_.end()) return;
    it->second->discard();
    units_.erase(it);
}

void Downloader::finish(unsigned long transfer, long status, bool completed, std::string error) {
    auto it = units_.find(transfer);
    if (it == units_.end()) return;
    std::unique_ptr<Unit> u = std::move(it->second);
    units_.erase(it);
    // A 404 whose body arrived in full counts as completed for the client but fails here.
    bool ok = completed && status >= 200 && status < 300 && !u->writeFailed;
    if (ok) {
        if (!u->file) u->write("", 0);  // an empty body still makes a file
        // fclose flushes buffered bytes, so a full disk may show only now. The pointer is cleared
        // next, or discard would close the file twice.
        ok = u->file && std::fclose(u->file) == 0;
        u->file = nullptr;
        ok = ok && std::rename(u->temp.c_str(), u->path.c_str()) == 0;
        if (!ok) error = "cannot store " + u->path;
    } else if (u->writeFailed) {
        error = "cannot write " + u->temp;
    } else if (completed) {
        error = "HTTP status " + std::to_string(status);
    }
    if (!ok) {
        if (!u->temp.empty()) u->discard();
        log("download: %s -> %s failed: %s", u->url.c_str(), u->path.c_str(), error.c_str());
    }
    Trace::get().record("download", {{"id", jsonText(u->batch)},
                                     {"url", jsonText(u->url)},
                                     {"path", jsonText(u->path)},
                                     {"ok", json_boolean(ok)}});
    // Copies: the callback may destroy this downloader.
    if (ok) {
        auto cb = onSuccess;
        if (cb) cb(u->url, u->path, u->batch);
    } else {
        auto cb = onError;
        if (cb) cb(u->batch, u->url, u->path, error);
    }
}

}  // namespace engine
