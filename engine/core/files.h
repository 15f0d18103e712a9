#pragma once
// Files: the content root and its search paths, and the writable folder.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class Files {
public:
    static Files* instance();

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

    bool readText(const std::string& path, std::string& out) const;
    bool readBytes(const std::string& path, std::vector<uint8_t>& out) const;
    // Writes through a temporary file and a rename: never a half-written file under the name. On a
    // failure errno says why.
    bool writeFileAtomic(const std::string& path, const void* data, size_t size) const;

    // The desktop default for the writable folder: $XDG_DATA_HOME/FOLDER (or ~/.local/share/FOLDER).
    static std::string defaultWritablePath(const std::string& folder);

private:
    std::string root_;
    std::vector<std::string> paths_;
    std::string writable_;
};

}  // namespace engine
