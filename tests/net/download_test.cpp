/*
 * Runs batches of downloads from the local test server through Downloader and checks the files,
 * callbacks and trace events they leave. A Recorder stores what the callbacks report, and the
 * tests poll the shared HttpClient until nothing is pending or a wanted state is reached. The
 * folder is then listed whole, so a stray temporary file shows up as well as a wrong result.
 * Successful, failed and cancelled transfers each have a test.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "engine/core/files.h"
#include "engine/net/downloader.h"
#include "net_fixture.h"

using engine::Downloader;
using engine::HttpClient;
using engine::Trace;

namespace {

// Every file below a folder of the writable folder, relative to that folder.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    std::string root = engine::Files::instance()->dataFolder() + folder;
    // With ec given, a folder that does not exist yet yields an empty list instead of an
    // exception.
    for (auto& e : std::filesystem::recursive_directory_iterator(root, ec))
        if (e.is_regular_file()) out.push_back(std::filesystem::relative(e.path(), root).string());
    // Directory order is unspecified, so the names are sorted for comparison.
    std::sort(out.begin(), out.end());
    return out;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A downloader that writes down every callback.
struct Recorder {
    Downloader d;
    std::vector<std::string> successes;                     // paths
    std::map<std::string, std::string> errors;              // url -> error
    std::map<std::string, std::pair<double, double>> last;  // batch id -> last progress
    int calls = 0;
    // The callbacks capture this, so a Recorder must stay at one address while its downloader
    // lives.
    Recorder() {
        d.onSuccess = [this](const std::string&, const std::string& path, const std::string&) {
            ++calls;
            successes.push_back(path);
        };
        d.onError = [this](const std::string&, const std::string& url, const std::string&,
                           const std::string& err) {
            ++calls;
            errors[url] = err;
        };
        // Progress overwrites the batch's earlier entry and is left out of calls, which counts
        // just successes and errors.
        d.onProgress = [this](const std::string& id, double now, double total) { last[id] = {now, total}; };
    }
};

}  // namespace

TEST_F(NetTest, DownloadsLandUnderTheirNames) {
    Recorder rec;
    rec.d.downloadBatch(
        {{server.url("/file?n=50000"), "dl/sub/a.bin"}, {server.url("/file?n=0"), "dl/empty.bin"}}, "batch",
        2);
    EXPECT_EQ(rec.d.pending(), 2u);
    ASSERT_TRUE(pumpUntil([&] { return rec.d.pending() == 0; }));

    std::string root = engine::Files::instance()->dataFolder();
    // The two transfers may finish in either order.
    std::sort(rec.successes.begin(), rec.successes.end());
    EXPECT_EQ(rec.successes, (std::vector<std::string>{root + "dl/empty.bin", root + "dl/sub/a.bin"}));
    EXPECT_TRUE(rec.errors.empty());
    EXPECT_EQ(filesIn("dl"), (std::vector<std::string>{"empty.bin", "sub/a.bin"}));
    EXPECT_EQ(readAll(root + "dl/sub/a.bin"), TestServer::filePattern(50000));
    // Progress is summed over the batch: 50000 bytes from the first file and 0 from the empty one.
    EXPECT_EQ(rec.last["batch"], std::make_pair(50000.0, 50000.0));
    EXPECT_EQ(Trace::get().count("download", {{"id", "batch"}, {"ok", "true"}}), 2u);
}

// Every way a unit fails, in one batch: one error each, nothing left in the folder (no file under
// the real name, no temporary file), and no request for what is refused.
TEST_F(NetTest, FailedDownloadsLeaveNothingBehind) {
    std::string outside = rt.dataDir() + "/outside.bin";
    struct Case {
        std::string url, storageName, error;
    };
    // The third column is a part to look for in the error text, not the whole message. The storage
    // name "dl/../../escape.bin" enters dl, comes back out and then climbs one level above the
    // writable folder.
    const std::vector<Case> cases = {
        {server.url("/cut"), "dl/cut.bin", ""},
        {server.url("/drip"), "dl/drip.bin", ""},
        {server.url("/missing"), "dl/missing.bin", "404"},
        {server.url("/big"), "dl/big.bin", "over"},
        {server.url("/big-stream"), "dl/big-stream.bin", "over"},
        {server.url("/ok?parent"), "dl/../../escape.bin", "refused"},
        {server.url("/ok?absolute"), outside, "refused"},
        {"file:///etc/hostname", "dl/file.bin", "http"},
        {"ftp://127.0.0.1:" + std::to_string(server.port()) + "/ok", "dl/ftp.bin", "http"},
    };
    std::vector<engine::DownloadJob> units;
    for (const Case& c : cases) units.push_back({c.url, c.storageName});
    Recorder rec;
    rec.d.downloadBatch(units, "bad", 2);
    ASSERT_TRUE(pumpUntil([&] { return rec.d.pending() == 0; }));

    EXPECT_TRUE(rec.successes.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        ASSERT_EQ(rec.errors.count(c.url), 1u);
        EXPECT_NE(rec.errors[c.url].find(c.error), std::string::npos) << rec.errors[c.url];
        EXPECT_EQ(Trace::get().count("download", {{"id", "bad"}, {"url", c.url}, {"ok", "false"}}), 1u);
    }
    // Each of the 9 addresses has an error by now, so 9 calls in total means that no unit reported
    // twice.
    EXPECT_EQ(rec.calls, int(cases.size()));
    EXPECT_EQ(filesIn("dl"), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_FALSE(std::filesystem::exists(rt.dataDir() + "/../escape.bin"));
    // Just the refused units ask for /ok, so a single hit would mean a request went out before the
    // name or scheme was checked.
    EXPECT_EQ(server.hits("/ok"), 0);
}

// A download stopped half way, by either owner going away: no callbacks, no temporary file.
TEST_F(NetTest, CancelledDownloadsRemoveTheirTemporaryFiles) {
    for (bool destroyClient : {false, true}) {
        SCOPED_TRACE(destroyClient ? "client destroyed" : "downloader destroyed");
        auto rec = std::make_unique<Recorder>();
        rec->d.downloadBatch({{server.url("/drip"), "dl/drip.bin"}}, "cancel", 2);
        // Without this wait the cancel could come before any file exists, and the check for
        // leftovers would pass without testing the clean-up.
        ASSERT_TRUE(pumpUntil([&] { return !filesIn("dl").empty(); }));  // the first bytes are on disk
        if (destroyClient) {
            HttpClient::dropInstance();
            EXPECT_EQ(rec->d.pending(), 0u);
            // The client was dropped together with the fixture's limits, so the new one is given
            // the same short limits for what follows.
            HttpClient::instance()->setLimits(2, 1 << 20);
        }
        // In the second round the downloader is destroyed after the client it was using, so its
        // destructor has to cope with that client being gone.
        rec.reset();
        EXPECT_EQ(HttpClient::instance()->inFlight(), 0u);
        EXPECT_EQ(filesIn("dl"), std::vector<std::string>{});
    }
    // Covers both rounds: a cancelled download leaves no trace event, neither a success nor a
    // failure.
    EXPECT_EQ(Trace::get().count("download"), 0u);
}
