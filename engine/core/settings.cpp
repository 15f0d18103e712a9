#include "engine/core/settings.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/trace.h"

// The store is one table, settings(key, kind, value), in an SQLite file in WAL mode with
// synchronous=NORMAL: a commit appends its pages to the -wal file with write() and returns, so a
// committed frame survives the process being killed at any point (the pages are in the OS by then);
// only a power cut can lose the last commits, and even then the file stays consistent. A full sync
// on every frame that writes a setting would buy power-cut durability at the cost of an fsync per
// frame, which the game does not need.
//
// Writes are held in memory until a commit has stored them, and reads see them there first: when
// the disk refuses a commit (full, a file-size limit) the game keeps reading what it wrote, and
// each later commit tries again with every write still unsaved.

namespace engine {

namespace {

enum class Kind { Bool, Int, Float, String };

const char* kindName(Kind k) {
    switch (k) {
        case Kind::Bool:
            return "bool";
        case Kind::Int:
            return "int";
        case Kind::Float:
            return "float";
        case Kind::String:
            return "string";
    }
    return "";
}

// SQLite's message for the connection's last error, with the system's reason where a system call
// failed ("disk I/O error" alone says nothing of a read-only folder).
std::string errorText(sqlite3* db, int rc) {
    std::string why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    int primary = rc & 0xff, sys = db ? sqlite3_system_errno(db) : 0;
    if (sys != 0 && (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY ||
                     primary == SQLITE_FULL || primary == SQLITE_PERM))
        why += std::string(": ") + std::strerror(sys);
    return why;
}

// Why the system refuses the file at path for reading and writing (or its folder for making it):
// SQLite's own errno is that of its last attempt, often a read-only retry ("No such file").
std::string openRefusal(const std::string& path, sqlite3* db, int rc) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    bool exists = ::access(path.c_str(), F_OK) == 0;
    if (::access(exists ? path.c_str() : (folder.empty() ? "." : folder.c_str()), exists ? R_OK | W_OK : W_OK | X_OK) != 0)
        return std::string(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)) + ": " + std::strerror(errno);
    return errorText(db, rc);
}

// What stands at path when it is not a regular file ("" for a file, or nothing): the settings are
// that file itself, never what a link points to.
std::string notAFile(const std::string& path, bool& link) {
    struct stat st {};
    link = false;
    if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return "";
    if (S_ISLNK(st.st_mode)) {
        link = true;
        std::error_code ec;
        return "a symbolic link to " + std::filesystem::read_symlink(path, ec).string() + ", not followed";
    }
    return S_ISDIR(st.st_mode)  ? "a folder, not a file"
           : S_ISFIFO(st.st_mode) ? "a FIFO, not a file"
           : S_ISSOCK(st.st_mode) ? "a socket, not a file"
                                  : "a device, not a file";
}

bool pathExists(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::symlink_status(p, ec).type() != std::filesystem::file_type::not_found;
}

// Renames the file and its -wal/-shm companions to "<path>.corrupt-<n>" (the first free n) and
// returns the new name, "" when it cannot. A companion that cannot be moved is removed, so that it
// is never replayed into the fresh database.
std::string moveAside(const std::string& path) {
    std::error_code ec;
    for (int n = 1; n < 1000; ++n) {
        std::string to = path + ".corrupt-" + std::to_string(n);
        if (pathExists(to) || pathExists(to + "-wal") || pathExists(to + "-shm")) continue;
        std::filesystem::rename(path, to, ec);
        if (ec) return "";
        for (const char* companion : {"-wal", "-shm"}) {
            if (!pathExists(path + companion)) continue;
            std::filesystem::rename(path + companion, to + companion, ec);
            if (ec) std::filesystem::remove(path + companion, ec);
        }
        return to;
    }
    return "";
}

// A float as the shortest decimal that reads back as the same float (0.1f as 0.1, not
// 0.10000000149011612), so the file and the trace show what the game wrote.
double shortestDouble(float v) {
    char buf[32];
    for (int digits = 1; digits < 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
        double d = std::strtod(buf, nullptr);
        if (static_cast<float>(d) == v) return d;
    }
    return v;
}

}  // namespace

struct Settings::Impl {
    sqlite3* db = nullptr;
    bool file = false;  // false for the in-memory store
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* has_ = nullptr;
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* end = nullptr;
    sqlite3_stmt* rollback = nullptr;

    ~Impl() {
        for (sqlite3_stmt* s : {get, has_, put, begin, end, rollback}) sqlite3_finalize(s);
        sqlite3_close_v2(db);
    }

    // Why a connection failed, and whether the file's content is to blame (then it is moved aside;
    // a busy or full disk is not the file's fault and leaves it alone).
    struct Failure {
        std::string why;
        bool badFile = false;
    };

    // The first column of the first row of sql ("" when there is none); false on an error.
    bool queryText(const char* sql, std::string& out, Failure& fail) {
        out.clear();
        sqlite3_stmt* q = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &q, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(q);
        if (rc == SQLITE_ROW) {
            if (const unsigned char* t = sqlite3_column_text(q, 0)) out = reinterpret_cast<const char*>(t);
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_OK;
        }
        if (rc != SQLITE_OK) {
            int primary = rc & 0xff;
            fail = {errorText(db, rc), primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT};
        }
        sqlite3_finalize(q);
        return rc == SQLITE_OK;
    }

    bool prepare(const char* sql, sqlite3_stmt** stmt, Failure& fail) {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr) == SQLITE_OK)
            return true;
        fail = {errorText(db, sqlite3_errcode(db)), true};
        return false;
    }

    // Opens path (":memory:" for the in-memory store), checks that it is a sound settings database
    // (creating the table in an empty one) and prepares the statements.
    static std::unique_ptr<Impl> connect(const std::string& path, Failure& fail) {
        auto s = std::make_unique<Impl>();
        s->file = path != ":memory:";
        // (no link is followed: one put there after open() looked fails to open)
        int rc = sqlite3_open_v2(path.c_str(), &s->db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
        if (rc != SQLITE_OK) {
            fail = {openRefusal(path, s->db, rc), (rc & 0xff) == SQLITE_CANTOPEN};
            return nullptr;
        }
        // A file that fails the checks below is moved aside exactly as it was: it is only read (the
        // journal mode is set once it passed), and closing it must not checkpoint its -wal into it.
        sqlite3_db_config(s->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // The running game owns the file: a second copy of the game waits a moment at open, then
        // keeps its settings in memory, rather than stalling on the lock in every frame. It also
        // spares every read the file locking.
        sqlite3_busy_timeout(s->db, 100);
        std::string text;
        if (!s->queryText("PRAGMA locking_mode=EXCLUSIVE", text, fail)) return nullptr;
        if (!s->queryText("PRAGMA quick_check(1)", text, fail)) return nullptr;
        if (text != "ok") {
            for (char& c : text)
                if (c == '\n') c = ' ';
            fail = {"integrity check failed: " + text, true};
            return nullptr;
        }
        std::string columns, objects;
        if (!s->queryText("SELECT group_concat(name) FROM (SELECT name FROM pragma_table_info('settings') "
                          "ORDER BY cid)",
                          columns, fail) ||
            !s->queryText("SELECT count(*) FROM sqlite_master", objects, fail))
            return nullptr;
        if (columns != "key,kind,value" && objects != "0") {
            fail = {"not a settings database (settings columns \"" + columns + "\")", true};
            return nullptr;
        }
        // A new, empty file has nothing to lose yet: it turns into a WAL database and gets its table
        // without syncs (on a busy disk they are a tenth of a second of the first start). A power cut
        // meanwhile leaves at worst a file that fails the checks above and is made again.
        if (objects == "0" && !s->queryText("PRAGMA synchronous=OFF", text, fail)) return nullptr;
        if (!s->queryText("PRAGMA journal_mode=WAL", text, fail)) return nullptr;
        if (s->file && text != "wal")
            log("settings: %s keeps journal mode \"%s\" (no WAL here)", path.c_str(), text.c_str());
        if (objects == "0" && !s->queryText("CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, kind TEXT "
                                            "NOT NULL, value) WITHOUT ROWID",
                                            text, fail))
            return nullptr;
        if (!s->queryText("PRAGMA synchronous=NORMAL", text, fail)) return nullptr;
        sqlite3_db_config(s->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        if (!s->prepare("SELECT value FROM settings WHERE key = ?1 AND kind = ?2", &s->get, fail) ||
            !s->prepare("SELECT 1 FROM settings WHERE key = ?1", &s->has_, fail) ||
            !s->prepare("INSERT OR REPLACE INTO settings(key, kind, value) VALUES (?1, ?2, ?3)", &s->put,
                        fail) ||
            !s->prepare("BEGIN IMMEDIATE", &s->begin, fail) || !s->prepare("COMMIT", &s->end, fail) ||
            !s->prepare("ROLLBACK", &s->rollback, fail))
            return nullptr;
        return s;
    }

    // Steps a statement that returns no rows; the error message when it fails, "" when it worked.
    std::string run(sqlite3_stmt* stmt) {
        int rc = sqlite3_step(stmt);
        std::string err = rc == SQLITE_DONE ? "" : errorText(db, rc);
        sqlite3_reset(stmt);
        return err;
    }

    // A stored value: its kind and the one member that kind uses.
    struct Value {
        Kind kind = Kind::Bool;
        sqlite3_int64 i = 0;
        double d = 0;
        std::string s;
    };
    // Written and not yet committed, by key.
    std::map<std::string, Value, std::less<>> unsaved;
    bool failing = false;  // the last commit failed (logged once until one works)

    // Stores key as v; traced is the value as the trace shows it.
    void write(const char* key, Value v, json_t* traced) {
        if (!key) {
            log("settings: a %s setting was written without a key; ignored", kindName(v.kind));
            json_decref(traced);
            return;
        }
        unsaved[key] = std::move(v);
        Trace::get().record("setting", {{"key", jsonText(key)}, {"value", traced}});
    }

    // The value of key when it is stored as kind (what is unsaved first, then the file).
    bool read(const char* key, Kind kind, Value& out) {
        if (!key) {
            log("settings: a %s setting was read without a key; using the default", kindName(kind));
            return false;
        }
        if (auto it = unsaved.find(std::string_view(key)); it != unsaved.end()) {
            if (it->second.kind != kind) return false;
            out = it->second;
            return true;
        }
        static const int types[] = {SQLITE_INTEGER, SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT};
        sqlite3_bind_text(get, 1, key, -1, SQLITE_STATIC);
        sqlite3_bind_text(get, 2, kindName(kind), -1, SQLITE_STATIC);
        int rc = sqlite3_step(get);
        bool found = rc == SQLITE_ROW && sqlite3_column_type(get, 0) == types[int(kind)];
        if (found) {
            out.kind = kind;
            out.i = sqlite3_column_int64(get, 0);
            out.d = sqlite3_column_double(get, 0);
            if (kind == Kind::String) {
                const char* text = reinterpret_cast<const char*>(sqlite3_column_text(get, 0));
                out.s.assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(get, 0)));
            }
        } else if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            log("settings: cannot read \"%s\" (%s); using the default", key, sqlite3_errmsg(db));
        }
        sqlite3_reset(get);
        return found;
    }

    bool has(const char* key) {
        if (unsaved.count(std::string_view(key))) return true;
        sqlite3_bind_text(has_, 1, key, -1, SQLITE_STATIC);
        bool found = sqlite3_step(has_) == SQLITE_ROW;
        sqlite3_reset(has_);
        return found;
    }

    // Stores every unsaved write in one transaction; what the disk refuses stays unsaved.
    void commit() {
        if (unsaved.empty()) return;
        std::string err = run(begin);
        for (auto it = unsaved.begin(); err.empty() && it != unsaved.end(); ++it) {
            const Value& v = it->second;
            sqlite3_bind_text(put, 1, it->first.data(), int(it->first.size()), SQLITE_STATIC);
            sqlite3_bind_text(put, 2, kindName(v.kind), -1, SQLITE_STATIC);
            if (v.kind == Kind::Float)
                sqlite3_bind_double(put, 3, v.d);
            else if (v.kind == Kind::String)
                sqlite3_bind_text(put, 3, v.s.data(), int(v.s.size()), SQLITE_STATIC);
            else
                sqlite3_bind_int64(put, 3, v.i);
            err = run(put);
        }
        if (err.empty()) err = run(end);
        if (err.empty()) {
            if (failing) log("settings: writing works again; %zu setting(s) saved", unsaved.size());
            failing = false;
            unsaved.clear();
            return;
        }
        if (!sqlite3_get_autocommit(db)) run(rollback);
        if (!failing)
            log("settings: cannot write the settings (%s); keeping them in memory and trying again",
                err.c_str());
        failing = true;
    }
};

Settings* Settings::instance() {
    static Settings instance;
    return &instance;
}

Settings::Settings() = default;
Settings::~Settings() {
    close();
}

Settings::Impl* Settings::store() {
    if (!impl_) {
        Impl::Failure fail;
        impl_ = Impl::connect(":memory:", fail);
        if (!impl_)
            log("settings: cannot make the in-memory store (%s); settings are not kept", fail.why.c_str());
    }
    return impl_.get();
}

bool Settings::open(const std::string& path) {
    close();
    Impl::Failure fail;
    // A link is moved aside like a bad file: followed, it would lose every setting (to /dev/null)
    // or turn whatever file it points to into a settings database. Other things that are not a
    // file (a folder, a FIFO) are left where they are.
    bool link = false;
    if (std::string what = notAFile(path, link); !what.empty())
        fail = {what, link};
    else
        impl_ = Impl::connect(path, fail);
    if (!impl_ && fail.badFile && pathExists(path)) {
        std::string aside = moveAside(path);
        if (aside.empty()) {
            log("settings: %s is unreadable (%s) and cannot be moved aside", path.c_str(), fail.why.c_str());
        } else {
            log("settings: %s is unreadable (%s); moved it to %s and starting empty", path.c_str(),
                fail.why.c_str(), aside.c_str());
            impl_ = Impl::connect(path, fail);
        }
    }
    if (impl_) return true;
    log("settings: cannot open %s (%s); settings are kept in memory only", path.c_str(), fail.why.c_str());
    return false;
}

void Settings::close() {
    if (!impl_) return;
    impl_->commit();
    if (!impl_->unsaved.empty())
        log("settings: %zu setting(s) could not be saved before closing", impl_->unsaved.size());
    impl_.reset();
}

bool Settings::isOpen() const {
    return impl_ && impl_->file;
}

void Settings::commit() {
    if (impl_) impl_->commit();
}

bool Settings::hasKey(const char* key) {
    Impl* s = store();
    return s && key && s->has(key);
}

bool Settings::readBool(const char* key, bool def) {
    Impl::Value v;
    if (Impl* s = store(); s && s->read(key, Kind::Bool, v)) return v.i != 0;
    return def;
}

int Settings::readInt(const char* key, int def) {
    Impl::Value v;
    if (Impl* s = store(); s && s->read(key, Kind::Int, v) && v.i >= INT_MIN && v.i <= INT_MAX)
        return static_cast<int>(v.i);
    return def;
}

float Settings::readFloat(const char* key, float def) {
    Impl::Value v;
    if (Impl* s = store(); s && s->read(key, Kind::Float, v)) return static_cast<float>(v.d);
    return def;
}

std::string Settings::readString(const char* key, const std::string& def) {
    Impl::Value v;
    if (Impl* s = store(); s && s->read(key, Kind::String, v)) return v.s;
    return def;
}

void Settings::writeBool(const char* key, bool v) {
    if (Impl* s = store()) s->write(key, {.kind = Kind::Bool, .i = v ? 1 : 0}, json_boolean(v));
}

void Settings::writeInt(const char* key, int v) {
    if (Impl* s = store()) s->write(key, {.kind = Kind::Int, .i = v}, json_integer(v));
}

void Settings::writeFloat(const char* key, float v) {
    if (!std::isfinite(v)) {
        log("settings: \"%s\" cannot be %g; it keeps its previous value", key ? key : "",
            static_cast<double>(v));
        return;
    }
    double d = shortestDouble(v);
    if (Impl* s = store()) s->write(key, {.kind = Kind::Float, .d = d}, json_real(d));
}

void Settings::writeString(const char* key, const std::string& v) {
    if (Impl* s = store()) s->write(key, {.kind = Kind::String, .s = v}, jsonText(v));
}

}  // namespace engine
