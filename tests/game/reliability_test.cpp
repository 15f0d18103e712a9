// The game binary under a hostile tester: a long session, a file-size limit, the driver's quoting.
// Each run is a real process (the game as a user starts it), measured by this test's process.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/process.h"
#include "tests/support/engine_test.h"

namespace {

namespace fs = std::filesystem;

struct Ended {
    int status = -1;  // exit status, or 128 + the signal that ended it
    long peakKb = 0;  // the process's highest resident size
    std::string err;
};

class GameProcess : public ::testing::Test {
protected:
    void SetUp() override {
        dir = enginetest::tempFolder("quillon-process");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the game binary headless with a script (and a file-size limit in bytes when given).
    Ended play(const std::string& script, std::vector<std::string> extra = {},
               rlim_t fileLimit = RLIM_INFINITY) {
        std::ofstream(dir + "/run.script") << script;
        std::vector<std::string> args = {QB_BINARY_DIR "/quillonbergstead",
                                         "--headless",
                                         "--script",
                                         dir + "/run.script",
                                         "--data",
                                         dir + "/data"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::string errPath = dir + "/stderr.txt";
        pid_t child = fork();
        if (child == 0) {
            if (!freopen(errPath.c_str(), "w", stderr)) _exit(120);
            if (!freopen("/dev/null", "w", stdout)) _exit(121);
            if (fileLimit != RLIM_INFINITY) {
                rlimit lim{fileLimit, fileLimit};
                setrlimit(RLIMIT_FSIZE, &lim);
            }
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        Ended e;
        int status = 0;
        rusage use{};
        EXPECT_EQ(wait4(child, &status, 0, &use), child);
        e.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        e.peakKb = use.ru_maxrss;
        std::ifstream in(errPath);
        std::stringstream ss;
        ss << in.rdbuf();
        e.err = ss.str();
        return e;
    }

    std::string dir;
};

std::string drags(int n) {
    std::string s = "wait-for scene MainMenu 20\n";
    for (int i = 0; i < n; ++i) s += "drag 100,300 540,700 10\n";
    return s + "wait-for event touch phase=ended 1\n";
}

// A long session holds no more memory than a short one: the trace keeps in memory only what the
// script can still ask for, and the trace file still gets every event.
TEST_F(GameProcess, ALongDragSessionHoldsNoMoreMemoryThanAShortOne) {
    Ended shortRun = play(drags(200));
    ASSERT_EQ(shortRun.status, 0) << shortRun.err;
    Ended longRun = play(drags(2000), {"--trace", dir + "/trace.jsonl"});
    ASSERT_EQ(longRun.status, 0) << longRun.err;
    // The resident size says nothing under the address sanitizer (its allocator keeps freed memory)
    // nor under an emulator (it is the emulator's, whose code cache grows with the run).
    if (!engine::kAddressSanitizer && !engine::underEmulation()) {
        EXPECT_LT(longRun.peakKb - shortRun.peakKb, 8 * 1024)
            << "peak resident " << shortRun.peakKb << " KiB after 200 drags, " << longRun.peakKb
            << " KiB after 2000";
    }
    std::ifstream in(dir + "/trace.jsonl");
    std::string line;
    size_t touches = 0;
    while (std::getline(in, line)) touches += line.find("\"ev\":\"touch\"") != std::string::npos;
    EXPECT_EQ(touches, 2000u * 12);
}

// Under a file-size limit of 8 KiB the settings file cannot grow: the game is not killed by the
// limit's signal, keeps what it wrote in memory, and the menu's play button still answers (the
// touch gate closed and opened again around the notice is read back as written).
TEST_F(GameProcess, AFileSizeLimitNeitherKillsTheGameNorLocksTheMenu) {
    const std::string script =
        "wait-for scene MainMenu 20\n"
        "wait-for event anim name=policyInComing 5\n"
        "wait 1\n"
        "back\n"
        "wait-for event anim name=policyOutGoing 2\n"
        "wait 1\n"
        "tap play\n"
        "wait-for scene GamePlaySceneSelection 10\n";
    struct Case {
        const char* name;
        bool earlierRun;     // a settings file of 8 KiB is already there
        const char* logged;  // what the game says about its settings
    } cases[] = {
        {"a settings file that cannot grow", true, "keeping them in memory"},
        {"no room for a settings file at all", false, "kept in memory only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir + "/data");
        if (c.earlierRun) {
            ASSERT_EQ(play("wait-for scene MainMenu 20\n").status, 0);
        }
        Ended e = play(script, {}, 8 * 1024);
        EXPECT_EQ(e.status, 0) << e.err;
        EXPECT_NE(e.err.find(c.logged), std::string::npos) << e.err;
    }
}

// A relative content root is the same pack as its absolute path: every picture a particle file
// names beside itself is found (--strict fails the run on anything missing).
TEST_F(GameProcess, ARelativeContentRootFindsEveryPicture) {
    std::string relative = fs::relative(QB_CONTENT_DIR, fs::current_path()).string();
    ASSERT_NE(relative.front(), '/');
    Ended e = play("wait-for scene MainMenu 20\n", {"--strict", "--content", relative});
    EXPECT_EQ(e.status, 0) << e.err;
    EXPECT_EQ(e.err.find("strict:"), std::string::npos) << e.err;
}

// A trace file that cannot be written (a full disk) is said on stderr once, with the reason, and
// the scripted run that should have recorded it fails at its end; every command still runs.
TEST_F(GameProcess, ATraceThatCannotBeWrittenFailsTheScriptedRun) {
    Ended e = play("wait-for scene MainMenu 20\ntap play\n", {"--trace", "/dev/full"});
    EXPECT_EQ(e.status, 1) << e.err;
    const std::string said = "trace: cannot write /dev/full (No space left on device)";
    size_t at = e.err.find(said);
    EXPECT_NE(at, std::string::npos) << e.err;
    EXPECT_EQ(e.err.find(said, at + 1), std::string::npos) << "said more than once:\n" << e.err;
    EXPECT_EQ(e.err.find("script failed"), std::string::npos) << e.err;
}

// The splash's cut-off drops the promotion requests a silent server never answered, and says so.
TEST_F(GameProcess, TheSplashCutOffLogsEveryRequestItDrops) {
    int server = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&addr), len), 0);
    ASSERT_EQ(listen(server, 8), 0);  // connections are taken by the system and never answered
    ASSERT_EQ(getsockname(server, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    std::string host = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
    Ended e = play("wait-for scene MainMenu 20\n", {"--promo-host", host});
    close(server);
    EXPECT_EQ(e.status, 0) << e.err;
    for (const char* file : {"/lumora_extra/universal/back_exit.xml", "/lumora_extra/universal/start_universal_portrait.txt"})
        EXPECT_NE(e.err.find("http: dropped the unfinished request for " + host + file), std::string::npos)
            << file << "\n" << e.err;
}

}  // namespace
