#pragma once
// Downloading files into the writable folder, through the shared HttpClient: its poll() drives
// these transfers too, and every callback runs inside it, on the main thread.
//
// A file is written under a temporary name in its folder and renamed when complete, so a failed or
// cut download never leaves a half file under the real name. A non-2xx status, a body over the
// client's size cap, the overall limit, a storage name outside the writable folder (absolute,
// "..") and a URL that is not http/https are errors; the last two make no request.
// Destroying a Downloader cancels its transfers (no callbacks) and removes their temporary files.
//
// Trace: "download" {id, url, path, ok} when a unit ends (path "" for a refused storage name).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct DownloadJob {
    std::string url, storageName;  // storageName: relative to the writable folder
};

class Downloader {
public:
    Downloader();
    ~Downloader();
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    std::function<void(const std::string& id, const std::string& url, const std::string& path,
                       const std::string& error)>
        onError;
    std::function<void(const std::string& id, double now, double total)> onProgress;
    std::function<void(const std::string& url, const std::string& path, const std::string& id)> onSuccess;

    // Starts every unit; `id` names the batch in the callbacks and the trace.
    void downloadBatch(const std::vector<DownloadJob>& units, const std::string& id, long connectTimeoutSec);
    // Units started and not yet ended.
    size_t pending() const { return units_.size(); }

    struct Unit;

private:
    void finish(unsigned long transfer, long status, bool completed, std::string error);
    void drop(unsigned long transfer);

    std::map<unsigned long, std::unique_ptr<Unit>> units_;  // by transfer id
};

}  // namespace engine
