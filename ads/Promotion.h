#pragma once
// The promotion downloader: fetches the maker's exit file and start file from the maker's web
// server, keeps their text in the stored settings and downloads the pictures they name into the
// writable folder. One object for the whole run (the splash screen and the exit dialogs ask it for
// links). Also the one place that talks to the maker's web server and builds store links.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/net/downloader.h"
#include "engine/net/http.h"

namespace engine {
class Ref;
}

// The exit file's text: "<ids>" app id 0, app id 1, app id 2, app id 3 "</ids><img>" picture link
// "</img>", split at the commas.
struct ExitRules {
    std::string ids[4];
    std::string picture;
    static ExitRules parse(const std::string& text);
};

// The start file's text: nine entries separated by "|", each value the text after its last "=".
struct StartRules {
    bool first = false, second = false;  // the start-up panel's switches ("on")
    // The ad cover's policy; empty when the entry is not a decimal integer.
    std::optional<int> useCase, load, show;
    std::string newIds[4];  // the new-apps thumbnail's tiles
    std::string thumbPicture;
    std::string adId;  // the app the promotion picture advertises
    std::string adPicture;
    static StartRules parse(const std::string& text);
    // Writes "useCase", "load" and "show"; an entry that is not a number leaves its key as it was.
    void storePolicy() const;
};

// The maker's two promotion files, on the maker's web server.
inline constexpr const char* kExitFile = "/lumora_extra/universal/back_exit.xml";
inline constexpr const char* kStartFile = "/lumora_extra/universal/start_universal_portrait.txt";

class Promotion {
public:
    static Promotion* instance();
    // The promotion state every launch starts from ("NULL" texts and paths, nothing downloaded),
    // written by the splash before it asks for the links.
    static void resetKeys();
    Promotion();

    // Asks the maker's server for the exit file and the start file (each only while needed).
    void callForLinks();
    // Downloads the links into the writable folder under the matching names, as one batch.
    void downloadImageFromUrl(const std::vector<std::string>& links, const std::vector<std::string>& names,
                              const std::string& id);

    void onSuccess(const std::string& url, const std::string& path, const std::string& id);
    void onError(const std::string& id, const std::string& url, const std::string& path,
                 const std::string& error);

    // A GET of a path on the maker's web server (tag "Get Response", connect time-out 4 s). Offline
    // (no host set) nothing is sent and done gets a failed response on the next frame. With an
    // owner, the completion is dropped once the owner is gone.
    static void get(const std::string& path, engine::Ref* owner,
                    std::function<void(const engine::HttpResponse&)> done);
    // The maker's web server ("" when offline).
    static std::string host();
    // Opens the store page of an app; an id that is not a package name (letters, digits, "_", ".")
    // opens nothing and is logged.
    static void openStorePage(const std::string& appId);
    static bool isPackageName(const std::string& appId);

private:
    void exitFileReceived(const engine::HttpResponse& r);
    void startFileReceived(const engine::HttpResponse& r);
    // Downloads one picture once per run, under the flag, path key and file name given.
    void fetchPicture(bool& started, const std::string& link, const char* doneKey, const char* pathKey,
                      const char* file, const char* id);

    engine::Downloader downloader;
    bool exitStarted = false, adStarted = false, thumbStarted = false;
};
