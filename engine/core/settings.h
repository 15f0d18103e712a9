#pragma once
// Stored settings: the game's persistent key-value store (bool, int, float, string by key),
// backed by an SQLite database in the writable folder. Writes of a frame are committed at the end
// of that frame (commit()), and by flush() before the game's own quit. A write reads back as
// written at once; when the disk refuses a commit (full, a file-size limit) the writes stay in
// memory and each later commit tries again (logged once when it starts failing, once when it works
// again). Until open() (and after close()) the store lives in memory, so code that never opens a
// file still works.
#include <memory>
#include <string>

namespace engine {

class Settings {
public:
    static Settings* instance();

    // Opens (or creates) the database file, replacing the store in use; an unreadable or corrupt
    // file is logged, moved aside ("<path>.corrupt-<n>") and replaced by an empty store. False when
    // no file could be opened at all: the store then lives in memory.
    bool open(const std::string& path);
    // Commits and closes; harmless when nothing is open.
    void close();
    // True while a database file (not the in-memory store) is in use.
    bool isOpen() const;

    bool readBool(const char* key, bool def = false);
    int readInt(const char* key, int def = 0);
    float readFloat(const char* key, float def = 0);
    std::string readString(const char* key, const std::string& def = "");
    // A key stored with another kind reads as the default.
    void writeBool(const char* key, bool v);
    void writeInt(const char* key, int v);
    void writeFloat(const char* key, float v);
    void writeString(const char* key, const std::string& v);
    bool hasKey(const char* key);

    // Stores the writes not yet stored (the stage calls it at the end of each frame).
    void commit();
    void flush() { commit(); }

    // The game uses instance(); a store of its own is for tools and tests.
    Settings();
    ~Settings();

private:
    struct Impl;
    Impl* store();  // the open store, an in-memory one when no file is open

    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
