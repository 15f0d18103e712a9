#pragma once
// Files: the content root and its search paths, and the writable folder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// The largest file of each kind the game reads whole; a larger one is refused unread. Each is far
// above what the kind needs (the pack's largest files: a 7 KB picture, a 48 KB sound, a 20 KB scene
// file, a 3 KB property list) and far below what would stall the game or exhaust its memory.
// Pictures: any PNG or JPEG within the picture limits (2048 a side) fits, even stored uncompressed.
inline constexpr size_t kMaxPictureFile = size_t(32) << 20;
// Sound effects, decoded whole: about three minutes of 16-bit stereo WAV at 44.1 kHz.
inline constexpr size_t kMaxSoundFile = size_t(32) << 20;
// Scene files (JSON), and property lists (sprite sheets, particle files).
inline constexpr size_t kMaxSceneFile = size_t(8) << 20;
inline constexpr size_t kMaxPropertyList = size_t(2) << 20;

class Files {
public:
    static Files* instance();

    // Made absolute (as the writable folder is), so that a path found under it stays a full path.
    void setContentRoot(const std::string& dir);
    const std::string& getContentRoot() const { return root_; }
    // Appended after the paths already present; relative paths are under the content root.
    void addSearchPath(const std::string& path);
    const std::vector<std::string>& getSearchPaths() const { return paths_; }
    void clearSearchPaths() { paths_.clear(); }
    // A bare name resolved through the search paths (then the content root); an absolute path
    // or a path inside the writable folder that exists is returned as it is. "" when not found.
    std::string resolvePath(const std::string& name) const;
    bool fileExists(const std::string& path) const;

    // The writable folder, absolute and ending with "/"; created when set.
    std::string dataFolder() const { return writable_; }
    void setWritablePath(const std::string& dir);
    // A path inside the writable folder for a relative name built from outside text; "" when the
    // name is absolute, empty or would leave the folder ("..").
    std::string writablePathFor(const std::string& relative) const;

    // A whole regular file of at most maxBytes bytes. False when it cannot be read or is larger
    // (then nothing is read), with the reason in why when asked ("too large: ... bytes, at most ...",
    // or the system's reason).
    bool readText(const std::string& path, std::string& out, size_t maxBytes = SIZE_MAX,
                  std::string* why = nullptr) const;
    bool readBytes(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes = SIZE_MAX,
                   std::string* why = nullptr) const;
    // The size of a regular file; -1 when there is none at the path.
    long long fileSize(const std::string& path) const;
    // Writes through a temporary file and a rename: never a half-written file under the name.
    // False with the system's reason in why when asked.
    bool writeFileAtomic(const std::string& path, const void* data, size_t size, std::string* why = nullptr) const;

    // The desktop default for the writable folder: $XDG_DATA_HOME/FOLDER (or ~/.local/share/FOLDER).
    static std::string defaultWritablePath(const std::string& folder);

private:
    std::string root_;
    std::vector<std::string> paths_;
    std::string writable_;
};

}  // namespace engine
