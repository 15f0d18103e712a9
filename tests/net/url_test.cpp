#include "engine/net/url.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/process.h"
#include "engine/core/runtime.h"
#include "engine/core/trace.h"

using engine::Trace;

namespace {

// Puts a stand-in xdg-open first on PATH that appends its argument count and arguments to a log.
struct UrlTest : ::testing::Test {
    // Has to stay the first member: bin and logFile are initialised from its data folder, and
    // members are initialised in declaration order.
    engine::Runtime rt;
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    std::string bin = rt.dataDir() + "/bin";
    std::string logFile = rt.dataDir() + "/opened.log";

    void SetUp() override {
        std::filesystem::create_directories(bin);
        std::ofstream(bin + "/xdg-open")
            << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" << logFile << "'\n";
        // The stream creates the script without execute permission, and a PATH search does not run
        // such a file.
        chmod((bin + "/xdg-open").c_str(), 0755);
        setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", oldPath.c_str(), 1);
        engine::setUrlOpenerEnabled(true);
    }
    std::string opened() const {
        std::ifstream in(logFile);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The stand-in runs on its own: wait (bounded) until its log holds `text`.
    bool waitForLog(const std::string& text) const {
        // Up to 1000 sleeps of 10 ms, about 10 s. Callers include the final newline in the text,
        // so a half-written line does not count.
        for (int i = 0; i < 1000 && opened().find(text) == std::string::npos; ++i) usleep(10000);
        return opened().find(text) != std::string::npos;
    }
};

// The log lines from trace index `from` on.
std::vector<std::string> logLines(size_t from) {
    std::vector<std::string> out;
    for (auto* e : Trace::get().find("log", {}, from)) out.push_back(e->field("text"));
    return out;
}

}  // namespace

TEST_F(UrlTest, EveryUrlIsTracedAsItIs) {
    engine::setUrlOpenerEnabled(false);
    struct Case {
        std::string url;
        // True for web links even while the opener is off; the upper-case HTTP row shows that the
        // scheme is matched without regard to case.
        bool opens;
        std::string logged;
    };
    const std::vector<Case> cases = {
        {"https://example.com/a b?x=1&y=\"2\"", true,
         "url: would open https://example.com/a b?x=1&y=\"2\" (opener disabled)"},
        {"HTTP://EXAMPLE.COM/", true, "url: would open HTTP://EXAMPLE.COM/ (opener disabled)"},
        {"market://details?id=com.example.story", false,
         "url: no handler for market://details?id=com.example.story on this desktop"},
        {"", false, "url: no handler for  on this desktop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        size_t from = Trace::get().size();
        EXPECT_EQ(engine::openUrl(c.url), c.opens);
        ASSERT_EQ(Trace::get().count("url", {}, from), 1u);
        EXPECT_EQ(Trace::get().find("url", {}, from)[0]->field("url"), c.url);
        EXPECT_EQ(logLines(from), std::vector<std::string>{c.logged});
    }
    // Nothing was spawned: a later enabled call is the first line in the log.
    engine::setUrlOpenerEnabled(true);
    ASSERT_TRUE(engine::openUrl("http://example.com/last"));
    ASSERT_TRUE(waitForLog("http://example.com/last\n"));
    EXPECT_EQ(opened(), "1\nhttp://example.com/last\n");
}

// The URL reaches the opener as one argument, untouched by any shell; store links go nowhere.
TEST_F(UrlTest, WebLinksGoToTheDesktopOpener) {
    std::string marker = rt.dataDir() + "/shell-ran";
    std::string hostile = "https://example.com/?q=$(touch " + marker + ");touch%20x `touch " + marker + "`";
    ASSERT_TRUE(engine::openUrl(hostile));
    // Waiting here fixes the order of the log: two openers running at once could append in either
    // order.
    ASSERT_TRUE(waitForLog(hostile + "\n"));
    EXPECT_FALSE(engine::openUrl("market://details?id=com.example.story"));
    ASSERT_TRUE(engine::openUrl("http://example.com/second"));
    ASSERT_TRUE(waitForLog("http://example.com/second\n"));
    EXPECT_EQ(opened(), "1\n" + hostile + "\n1\nhttp://example.com/second\n");
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(UrlTest, NoOpenerOnPathIsLogged) {
    // qemu-user starts the child as a plain fork: the failed exec is not reported back to the spawn.
    if (engine::underEmulation()) GTEST_SKIP() << "an emulator does not report a failed exec";
    setenv("PATH", (rt.dataDir() + "/empty").c_str(), 1);
    size_t from = Trace::get().size();
    EXPECT_FALSE(engine::openUrl("https://example.com/"));
    EXPECT_EQ(Trace::get().count("url", {}, from), 1u);
    EXPECT_EQ(logLines(from),
              std::vector<std::string>{
                  "url: cannot start xdg-open for https://example.com/: No such file or directory"});
}
