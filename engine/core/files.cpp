/*
 * Turns names into full paths under a content root, an ordered list of search paths and one
 * writable folder, and reads and writes whole files. A non-empty folder is stored with a slash at
 * its end, so joining a path is plain concatenation. Lookup uses the root and search paths as they
 * are at the time of the call. Reading and writing do no lookup: they use the path as given, so a
 * bare name has to go through resolvePath first.
 */
#include "engine/core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/core/log.h"

namespace engine {

namespace fs = std::filesystem;

Files* Files::instance() {
    static Files f;
    return &f;
}

void Files::setContentRoot(const std::string& dir) {
    std::error_code ec;
    // An empty root stays empty; relative names are then looked up from the working folder.
    root_ = dir.empty() ? dir : fs::absolute(dir, ec).lexically_normal().string();
    if (ec) root_ = dir;
    if (!root_.empty() && root_.back() != '/') root_ += '/';
}

void Files::addSearchPath(const std::string& path) {
    std::string p = path;
    if (!p.empty() && p.back() != '/') p += '/';
    paths_.push_back(p);
}

bool Files::fileExists(const std::string& path) const {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Files::resolvePath(const std::string& name) const {
    if (name.empty()) return "";
    // A file of the writable folder is that file, never one found through the search paths.
    bool writable = !writable_.empty() && name.compare(0, writable_.size(), writable_) == 0;
    if (name[0] == '/' || writable) return fileExists(name) ? name : "";
    for (const std::string& p : paths_) {
        // A relative search path is joined to the root here and not when it is added, so a later
        // setContentRoot still applies to it. With root "/data/" and path "img/", the name "a.png"
        // is tried as "/data/img/a.png" and last as "/data/a.png"; the first that exists wins.
        std::string base = p[0] == '/' ? p : root_ + p;
        if (fileExists(base + name)) return base + name;
    }
    if (fileExists(root_ + name)) return root_ + name;
    return "";
}

void Files::setWritablePath(const std::string& dir) {
    // Absolute, so that the paths stored for its files stay true whatever the working folder.
    std::error_code ec;
    writable_ = dir.empty() ? dir : fs::absolute(dir, ec).lexically_normal().string();
    if (ec) writable_ = dir;
    if (!writable_.empty() && writable_.back() != '/') writable_ += '/';
    fs::create_directories(writable_, ec);
    if (ec) log("cannot create the writable folder %s: %s", writable_.c_str(), ec.message().c_str());
}

std::string Files::writablePathFor(const std::string& relative) const {
    if (relative.empty() || relative[0] == '/' || writable_.empty()) return "";
    fs::path rel(relative);
    // Compares whole path parts, so "a/../b" is refused while "a..b" passes.
    for (const auto& part : rel)
        if (part == "..") return "";
    return writable_ + relative;
}

namespace {

// Reads a whole regular file of at most maxBytes into out (a string or a byte vector).
template <class Bytes>
bool readWhole(const std::string& path, Bytes& out, size_t maxBytes, std::string* why) {
    out.clear();
    auto fail = [why](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(std::strerror(errno));
    struct stat st {};
    std::string problem;
    // Checks the open descriptor rather than the path, so type and size belong to the very file
    // that is read, even if the name is replaced meanwhile.
    if (::fstat(fd, &st) != 0)
        problem = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        problem = "not a regular file";
    else if (uint64_t(st.st_size) > maxBytes)
        problem = "too large: " + std::to_string(st.st_size) + " bytes, at most " + std::to_string(maxBytes);
    if (problem.empty()) {
        out.resize(size_t(st.st_size));
        size_t got = 0;
        while (got < out.size()) {
            ssize_t n = ::read(fd, reinterpret_cast<char*>(out.data()) + got, out.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) problem = std::strerror(errno);
            // A read of 0 is the end of the file, not a problem: the loop stops and the bytes so
            // far are kept. After an error they are dropped below.
            if (n <= 0) break;
            got += size_t(n);
        }
        out.resize(got);  // a file that shrank while being read
    }
    ::close(fd);
    if (!problem.empty()) {
        out.clear();
        return fail(problem);
    }
    return true;
}

}  // namespace

bool Files::readText(const std::string& path, std::string& out, size_t maxBytes, std::string* why) const {
    return readWhole(path, out, maxBytes, why);
}

bool Files::readBytes(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes,
                      std::string* why) const {
    return readWhole(path, out, maxBytes, why);
}

long long Files::fileSize(const std::string& path) const {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? (long long)st.st_size : -1;
}

// The bytes go to a ".part" file beside the target, so the rename stays within one folder and
// replaces the old file in one step. If a step fails after the open, the temporary file is removed
// and whatever was under the name stays.
bool Files::writeFileAtomic(const std::string& path, const void* data, size_t size, std::string* why) const {
    std::string tmp = path + ".part";
    int err = 0;  // the first failure's errno
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (why) *why = std::strerror(errno);
        return false;
    }
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    while (left > 0 && !err) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno; ENOSPC stands in, so that err is not zero and
            // the call fails.
            err = n < 0 ? errno : ENOSPC;
            break;
        }
        p += n;
        left -= size_t(n);
    }
    // Closing can report a write error that came late, so it is checked before the rename. An
    // earlier error is kept.
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && ::rename(tmp.c_str(), path.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(tmp.c_str());
        if (why) *why = std::strerror(err);
    }
    return !err;
}

std::string Files::defaultWritablePath(const std::string& folder) {
    // A variable that is set but empty counts as unset. This only builds the path; setWritablePath
    // creates the folder.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"))
        base = std::string(home) + "/.local/share";
    else
        base = "/tmp";
    return base + "/" + folder + "/";
}

}  // namespace engine
