/*
 * Runs a store of typed settings against real database files in a temporary folder and checks what
 * can be read back, now and after reopening. A test writes through one store object, commits or
 * ends it, then opens the same path with another. Log lines and write events are read from the
 * process-wide trace, which set-up clears, so a count covers what one test did. Tests about a
 * kill, a file in use or a full disk fork a child; the parent judges it by its wait status, a pipe
 * and the file it leaves.
 */
#include "engine/core/settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/trace.h"
#include "tests/support/engine_test.h"

namespace {

using engine::Settings;
namespace fs = std::filesystem;

// One stored value of any of the four kinds.
using Value = std::variant<bool, int, float, std::string>;

// get_if gives null for each kind the variant does not hold, so exactly one of the four writers
// runs.
void put(Settings& s, const char* key, const Value& v) {
    if (auto* b = std::get_if<bool>(&v)) s.writeBool(key, *b);
    if (auto* i = std::get_if<int>(&v)) s.writeInt(key, *i);
    if (auto* f = std::get_if<float>(&v)) s.writeFloat(key, *f);
    if (auto* t = std::get_if<std::string>(&v)) s.writeString(key, *t);
}

// Reads key with the getter of def's kind, def as the default.
Value getLike(Settings& s, const char* key, const Value& def) {
    if (auto* b = std::get_if<bool>(&def)) return s.readBool(key, *b);
    if (auto* i = std::get_if<int>(&def)) return s.readInt(key, *i);
    if (auto* f = std::get_if<float>(&def)) return s.readFloat(key, *f);
    return s.readString(key, std::get<std::string>(def));
}

// A value of the same kind that differs from v, to tell a default from a stored value.
Value other(const Value& v) {
    if (auto* b = std::get_if<bool>(&v)) return !*b;
    // Flipping the lowest bit cannot overflow, while adding 1 to the INT_MAX case would: INT_MAX
    // becomes INT_MAX - 1 and INT_MIN becomes INT_MIN + 1.
    if (auto* i = std::get_if<int>(&v)) return *i ^ 1;
    // Differs for the small floats used here, 0.5 giving 1.5. From 16777216 (2^24) upwards adding
    // 1 can round back to the same float, so such a case would need another step.
    if (auto* f = std::get_if<float>(&v)) return *f + 1;
    return std::get<std::string>(v) + "?";
}

// The trace's JSON value back as a Value; its JSON type picks the kind.
Value fromJson(const json_t* j) {
    // A null j fails each of these type checks too and ends at the marker string below, which
    // equals none of the test values.
    if (json_is_boolean(j)) return json_is_true(j);
    if (json_is_integer(j)) return static_cast<int>(json_integer_value(j));
    // JSON reals are doubles. A float widened to double and narrowed again is the same float, so
    // 0.1f can be compared exactly.
    if (json_is_real(j)) return static_cast<float>(json_real_value(j));
    // The length is passed along because "a\0b" would otherwise end at its NUL.
    if (json_is_string(j)) return std::string(json_string_value(j), json_string_length(j));
    return std::string("<not a value>");
}

// An absent file reads as "", which lets the callers compare an optional -wal file without asking
// first whether it exists.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary stream is closed at the end of the statement, so the bytes have left its buffer
// when this returns.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Gives each test an empty folder and a path in it where no file exists yet; the test opens the
// store itself.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setLogToStderr(false);
        dir_ = enginetest::tempFolder("qb-settings");
        // An empty folder name would put path_ at the root of the file system. A fatal failure
        // here keeps the test body from running.
        ASSERT_FALSE(dir_.empty());
        path_ = dir_ + "/settings.db";
        engine::Trace::get().clear();
    }
    // The shared store may still be open on a file in the folder, so it is closed before the
    // folder goes. With an error_code, remove_all reports a failure there instead of throwing.
    void TearDown() override {
        Settings::instance()->close();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Looks for part anywhere in the text of the log events since the trace was last cleared. A
    // test that needs a line from one particular step clears the trace before it.
    bool logged(const std::string& part) const {
        for (const auto* ev : engine::Trace::get().find("log"))
            if (ev->field("text").find(part) != std::string::npos) return true;
        return false;
    }

    std::string dir_;
    std::string path_;
};

TEST_F(SettingsTest, EveryKindRoundTripsThroughReopenAndIsTracedWithItsJsonType) {
    // The edges of each kind: both int limits, floats with no exact binary form, an empty string,
    // a NUL inside a string (hence the explicit length 3) and multi-byte UTF-8.
    const std::vector<std::pair<const char*, Value>> cases = {
        {"musicOn", true},
        {"touchState", false},
        {"coins", INT_MAX},
        {"debt", INT_MIN},
        {"volume", 0.1f},
        {"tiny", -2.5e-7f},
        {"name", std::string("Quill")},
        {"empty", std::string()},
        {"withNul", std::string("a\0b", 3)},
        {"unicode", std::string("B\xc3\xa4rchen \xf0\x9f\x90\xbb")},
    };
    {
        // The block ends this store before the same path is opened again below, so the second
        // store can only know what reached the file.
        Settings s;
        ASSERT_TRUE(s.open(path_));
        EXPECT_TRUE(s.isOpen());
        for (const auto& [key, v] : cases) {
            put(s, key, v);
            // The default passed in differs from v, so equality proves that the stored value was
            // found, even before it is committed.
            EXPECT_EQ(getLike(s, key, other(v)), v) << key << " before the commit";
            const engine::TraceEvent* ev = engine::Trace::get().last("setting");
            ASSERT_NE(ev, nullptr);
            EXPECT_EQ(ev->field("key"), key);
            // Variants compare their kind before their value, so a whole number traced for a float
            // would fail here.
            EXPECT_EQ(fromJson(json_object_get(ev->fields, "value")), v) << key;
        }
        s.commit();
    }
    Settings reopened;
    ASSERT_TRUE(reopened.open(path_));
    for (const auto& [key, v] : cases) {
        EXPECT_TRUE(reopened.hasKey(key)) << key;
        EXPECT_EQ(getLike(reopened, key, other(v)), v) << key;
    }
    // One event for each write and none for the reads, the commit or the reopening.
    EXPECT_EQ(engine::Trace::get().count("setting"), cases.size());
}

TEST_F(SettingsTest, AbsentKeysAndKeysOfAnotherKindReadAsTheDefault) {
    Settings s;
    ASSERT_TRUE(s.open(path_));
    const Value kinds[] = {true, 7, 0.5f, std::string("yes")};
    for (const Value& r : kinds) EXPECT_EQ(getLike(s, "absent", other(r)), other(r)) << r.index();
    EXPECT_FALSE(s.hasKey("absent"));

    // Each kind written in turn over the same key: only the getter of the last kind written sees it.
    for (const Value& w : kinds) {
        put(s, "touchState", w);
        for (const Value& r : kinds) {
            // With 7 written last, readInt gives 7, while the bool, float and string getters give
            // their defaults false, 1.5 and "yes?".
            Value want = w.index() == r.index() ? w : other(r);
            EXPECT_EQ(getLike(s, "touchState", other(r)), want)
                << "written as " << w.index() << ", read as " << r.index();
        }
    }
    EXPECT_TRUE(s.hasKey("touchState"));
}

TEST_F(SettingsTest, BadInputIsLoggedAndKeepsWhatIsStored) {
    Settings s;
    ASSERT_TRUE(s.open(path_));
    s.writeFloat("volume", 0.25f);
    // A float that is not finite is refused, so the 0.25 written before must survive all three
    // attempts.
    for (float bad : {NAN, INFINITY, -INFINITY}) s.writeFloat("volume", bad);
    EXPECT_EQ(s.readFloat("volume", 1), 0.25f);
    EXPECT_TRUE(logged("volume"));

    // Drops the event of the accepted volume write, so that the count of 0 below speaks for the
    // null-key calls alone.
    engine::Trace::get().clear();
    s.writeInt(nullptr, 3);
    s.writeString(nullptr, "x");
    EXPECT_EQ(s.readInt(nullptr, 9), 9);
    EXPECT_FALSE(s.hasKey(nullptr));
    EXPECT_EQ(engine::Trace::get().count("setting"), 0u);
    EXPECT_TRUE(logged("without a key"));
}

// SIGKILL lets no destructor or close run in the child, so the file holds just what the frame's
// commit saved: coins is 42, not the 99 written after it.
TEST_F(SettingsTest, AKilledProcessKeepsItsCommittedWritesAndLosesTheRest) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The game's own path: the runtime opens the file, the end of each frame commits.
        engine::RuntimeOptions opts;
        opts.dataDir = dir_;
        engine::Runtime rt(opts);
        Settings* ud = Settings::instance();
        // _exit skips the exit handlers and the test runner's state that the child inherited from
        // the fork. The codes 2 and 3 show in the parent's message which step went wrong.
        if (!ud->isOpen()) _exit(2);
        ud->writeInt("coins", 42);
        ud->writeString("name", "Quill");
        rt.frames(1);
        ud->writeInt("coins", 99);
        ud->writeBool("uncommitted", true);
        kill(getpid(), SIGKILL);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child that left through one of the _exit calls must not pass for a killed one.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

    Settings s;
    ASSERT_TRUE(s.open(path_));
    EXPECT_EQ(s.readInt("coins"), 42);
    EXPECT_EQ(s.readString("name"), "Quill");
    EXPECT_FALSE(s.hasKey("uncommitted"));
    // The leftovers of a killed writer must be recovered, not taken for a damaged file and moved
    // aside.
    EXPECT_FALSE(fs::exists(path_ + ".corrupt-1"));
}

// Two pipes fix the order: the child commits 7 and sends a byte on ready, the parent tries the
// same file, then a byte on done lets the child go.
TEST_F(SettingsTest, ASecondProcessKeepsItsSettingsInMemoryAndLeavesTheFileAlone) {
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Settings s;
        if (!s.open(path_)) _exit(2);
        s.writeInt("coins", 7);
        s.commit();
        char c = 0;
        // Waiting on done keeps the child's store open for as long as the parent tries the file.
        if (write(ready[1], &c, 1) != 1 || read(done[0], &c, 1) != 1) _exit(3);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    {
        Settings second;
        EXPECT_FALSE(second.open(path_));
        EXPECT_TRUE(logged("kept in memory"));
        // The refused store still works within this process: 8 reads back here, yet the file holds
        // 7 at the end.
        second.writeInt("coins", 8);
        EXPECT_EQ(second.readInt("coins"), 8);
    }
    // A file in use is healthy, so it must stay where it is.
    EXPECT_FALSE(fs::exists(path_ + ".corrupt-1"));
    ASSERT_EQ(write(done[1], &c, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);

    Settings s;
    ASSERT_TRUE(s.open(path_));
    EXPECT_EQ(s.readInt("coins"), 7);
}

TEST_F(SettingsTest, ABadFileIsMovedAsideAndTheStoreStartsEmpty) {
    // Each maker leaves a bad database at the path; "settings.db-wal" may come with it.
    auto sqlite = [](const std::string& path, const char* sql) {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    };
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
    };
    const Case cases[] = {
        {"garbage bytes",
         [](const std::string& path) {
             // 200 lines of 23 bytes make 4600 bytes of text, without the header that starts an
             // SQLite file.
             std::string junk;
             for (int i = 0; i < 200; ++i) junk += "this is not a database\n";
             writeBytes(path, junk);
         }},
        {"another program's database",
         [&](const std::string& path) {
             // A healthy database whose table even has the name settings; only its columns tell it
             // from another one.
             sqlite(path, "CREATE TABLE settings(a, b); INSERT INTO settings VALUES(1, 2);");
         }},
        {"a foreign table still in its WAL",
         [](const std::string& path) {
             // A snapshot taken while the writer is still open: the table lives only in the -wal.
             std::string live = path + ".live";
             sqlite3* db = nullptr;
             sqlite3_open(live.c_str(), &db);
             sqlite3_exec(db,
                          "PRAGMA journal_mode=WAL; CREATE TABLE scores(x); INSERT INTO scores VALUES(1);",
                          nullptr, nullptr, nullptr);
             // The copies are made before the close because closing the last connection moves the
             // WAL into the main file and deletes it. The -wal copy needs the matching name for
             // SQLite to find it.
             fs::copy_file(live, path);
             fs::copy_file(live + "-wal", path + "-wal");
             sqlite3_close(db);
         }},
        {"a damaged page",
         [](const std::string& path) {
             Settings s;
             s.open(path);
             // 300 values of 100 bytes are at least 30000 bytes, well over the three 4096-byte
             // blocks (12288 bytes) that the damage below relies on.
             for (int i = 0; i < 300; ++i)
                 s.writeString(("key" + std::to_string(i)).c_str(), std::string(100, 'v'));
             s.close();
             std::string bytes = readBytes(path);
             ASSERT_GT(bytes.size(), 3 * 4096u);
             // Overwrites bytes 4104 to 12287. The first 4096 bytes, with the file header, and the
             // 8 bytes after them stay whole, so the file still looks like a database at its
             // start.
             for (size_t i = 4096 + 8; i < 3 * 4096; ++i) bytes[i] = static_cast<char>(0xA5);
             writeBytes(path, bytes);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // Files of the case before, its ".corrupt-1" among them, would upset the numbering and the
        // checks on names below.
        for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path(), ec);
        c.make(path_);
        // Both files are read before the open, which moves them away.
        std::string original = readBytes(path_);
        std::string originalWal = readBytes(path_ + "-wal");  // "" when there is none
        engine::Trace::get().clear();

        Settings s;
        ASSERT_TRUE(s.open(path_));
        EXPECT_TRUE(s.isOpen());
        EXPECT_TRUE(logged("moved it to " + path_ + ".corrupt-1"));
        // Compared as a whole, never printed: the bytes are binary.
        EXPECT_TRUE(readBytes(path_ + ".corrupt-1") == original) << "the moved file differs from the bad one";
        // Without a WAL both sides are "", so the check holds for these cases too.
        EXPECT_TRUE(readBytes(path_ + ".corrupt-1-wal") == originalWal) << "its -wal was not moved with it";
        EXPECT_FALSE(s.hasKey("key0"));

        // The fresh store must be an ordinary one: it keeps a value over a reopen and is not
        // itself moved aside as ".corrupt-2".
        s.writeInt("coins", 5);
        s.close();
        ASSERT_TRUE(s.open(path_));
        EXPECT_EQ(s.readInt("coins"), 5);
        EXPECT_FALSE(fs::exists(path_ + ".corrupt-2"));
    }
}

// A disk that fills up and is freed again: a small tmpfs of the test's own (in a mount namespace of
// a child process) where one can be mounted, else a file-size limit on the settings file.
class FullDisk {
public:
    // Must run in a child process before the store is opened: it changes the mounts of the whole
    // process, and a mount over dir hides files already in it.
    explicit FullDisk(const std::string& dir) : dir_(dir) {
        fs::create_directories(dir);
        // A new mount namespace needs a privilege; without it, a user namespace created along with
        // it can supply that. The latter works only in a process with a single thread, which a
        // freshly forked child is.
        bool ns = unshare(CLONE_NEWNS) == 0 || (unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0);
        // Mounts are made private first, so that the tmpfs does not spread to the namespace of the
        // parent. If either step fails, tmpfs_ stays false and the size limit is used.
        tmpfs_ = ns && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                 mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=256k") == 0;
    }
    const char* kind() const { return tmpfs_ ? "a full 256 KiB tmpfs" : "a file-size limit"; }
    // No byte more fits (tmpfs), or no file may grow (limit).
    void fill() {
        if (!tmpfs_) {
            rlim_t largest = 0;
            for (auto& e : fs::directory_iterator(dir_)) largest = std::max<rlim_t>(largest, e.file_size());
            // Only the soft limit drops, to the size of the largest file in the folder; the hard
            // one stays unlimited so that free() may raise it again. Writing past the limit raises
            // SIGXFSZ, which ends a process that does not ignore it.
            rlimit lim{largest, RLIM_INFINITY};
            setrlimit(RLIMIT_FSIZE, &lim);
            return;
        }
        int fd = ::open((dir_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::string block(4096, 'x');
        // Whole blocks first for speed, then single bytes until those fail as well, so that no
        // remainder is left for a small write.
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        while (::write(fd, "x", 1) > 0) {
        }
        ::close(fd);
    }
    void free() {
        if (tmpfs_) {
            ::unlink((dir_ + "/filler").c_str());
        } else {
            rlimit lim{RLIM_INFINITY, RLIM_INFINITY};
            setrlimit(RLIMIT_FSIZE, &lim);
        }
    }

private:
    std::string dir_;
    bool tmpfs_ = false;
};

// What a child process checks, one line a failure.
struct Checks {
    // Stays empty while all is well. Expectations that fail in a forked child do not reach the
    // parent's test result, so they are gathered as text and sent over the pipe.
    std::string failures;
    void expect(bool ok, const std::string& what) {
        if (!ok) failures += what + "\n";
    }
};

// Counts events, not matches: a line that has part in it twice adds 1.
size_t loggedCount(const std::string& part) {
    size_t n = 0;
    for (const auto* ev : engine::Trace::get().find("log"))
        n += ev->field("text").find(part) != std::string::npos;
    return n;
}

TEST_F(SettingsTest, AFullDiskKeepsTheWritesInMemoryAndSavesThemWhenThereIsRoomAgain) {
    int pipes[2];
    ASSERT_EQ(pipe(pipes), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With the signal ignored, a write past the size limit fails with an error instead of
        // ending the child.
        signal(SIGXFSZ, SIG_IGN);
        FullDisk disk(dir_ + "/disk");
        Checks c;
        const std::string path = dir_ + "/disk/settings.db";
        {
            Settings s;
            c.expect(s.open(path), "open");
            s.writeBool("touchState", false);  // the gate closed for an animation
            s.writeInt("coins", 5);
            s.commit();
            disk.fill();
            s.writeBool("touchState", true);  // and opened again when the disk is full
            s.writeInt("coins", 6);
            s.writeString("name", "Quill");
            // Five failing commits in a row may log the trouble once only, not once a frame.
            for (int frame = 0; frame < 5; ++frame) s.commit();
            c.expect(s.readBool("touchState", false), "touchState reads back as written");
            c.expect(s.readInt("coins") == 6, "coins reads back as written");
            c.expect(s.readString("name") == "Quill", "name reads back as written");
            c.expect(loggedCount("keeping them in memory") == 1, "one line when writing starts failing");
            // One commit after the space returns must save all the writes held back, with no new
            // write to prompt it.
            disk.free();
            s.commit();
            c.expect(loggedCount("writing works again") == 1, "one line when it works again");
        }
        // Still in the child, because a tmpfs mounted in its namespace cannot be seen from the
        // parent.
        Settings again;
        c.expect(again.open(path), "reopen");
        c.expect(again.readBool("touchState", false), "touchState saved");
        c.expect(again.readInt("coins") == 6, "coins saved");
        c.expect(again.readString("name") == "Quill", "name saved");
        std::string report = std::string(disk.kind()) + "\n" + c.failures;
        ssize_t put = write(pipes[1], report.data(), report.size());
        _exit(put > 0 && c.failures.empty() ? 0 : 1);
    }
    // While the parent held a write end of its own, the loop below would never see the end of the
    // pipe.
    close(pipes[1]);
    std::string report;
    char buf[512];
    for (ssize_t n; (n = read(pipes[0], buf, sizeof buf)) > 0;) report.append(buf, size_t(n));
    close(pipes[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << ", with " << report;
}

TEST_F(SettingsTest, KeysAndValuesAreStoredLiterally) {
    // Quotes, SQL, parameter names and format marks, as keys and as values: text that would change
    // a statement or a log format if it were pasted in.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"'); DROP TABLE settings;--", "x"}, {"k", "'); DROP TABLE settings;--"},
        {"o'brien", "it's \"quoted\""},      {"?1", "?2 :key @value $x"},
        {"%s%n", "\\' OR 1=1 --"},
    };
    {
        Settings s;
        ASSERT_TRUE(s.open(path_));
        // No commit follows, so this also checks that ending a store saves its pending writes.
        for (const auto& [key, value] : cases) s.writeString(key.c_str(), value);
    }
    Settings s;
    ASSERT_TRUE(s.open(path_));
    for (const auto& [key, value] : cases) EXPECT_EQ(s.readString(key.c_str(), "<absent>"), value) << key;
}

TEST_F(SettingsTest, WithoutAFileTheStoreLivesInMemory) {
    Settings never;
    never.writeInt("coins", 3);
    // A commit with no file behind it must leave the value readable.
    never.commit();
    EXPECT_EQ(never.readInt("coins"), 3);
    EXPECT_FALSE(never.isOpen());

    Settings unopenable;
    // The store does not create the folders on the way to its file, so this open fails.
    EXPECT_FALSE(unopenable.open(dir_ + "/no/such/folder/settings.db"));
    EXPECT_TRUE(logged("kept in memory"));
    unopenable.writeBool("musicOn", true);
    EXPECT_TRUE(unopenable.readBool("musicOn"));

    // The process's store after close: in memory until opened again, and its writes stay there.
    Settings* ud = Settings::instance();
    ASSERT_TRUE(ud->open(path_));
    ud->close();
    // Closing a closed store is allowed.
    ud->close();
    EXPECT_FALSE(ud->isOpen());
    ud->writeString("name", "Quill");
    EXPECT_EQ(ud->readString("name"), "Quill");
    ASSERT_TRUE(ud->open(path_));
    // Opening drops what was written while the store was closed; the name is neither saved nor
    // carried over.
    EXPECT_FALSE(ud->hasKey("name"));
}

}  // namespace
