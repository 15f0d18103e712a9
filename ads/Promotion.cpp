#include "ads/Promotion.h"

#include <charconv>
#include <cstdio>
#include <memory>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/stage.h"
#include "engine/media/texture.h"
#include "engine/net/url.h"
#include "engine/platform/application.h"
#include "services/SettingsKeys.h"

using namespace engine;

namespace {

// For "  ab " the first kept index is 2 and the last is 3, so two characters are returned. Blank
// text gives "".
std::string trim(const std::string& s) {
    const char* space = " \t\r\n";
    size_t a = s.find_first_not_of(space);
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(space) - a + 1);
}

// The text split at each separator, at most `room` parts (the rest is dropped); missing parts are "".
std::vector<std::string> split(const std::string& text, char sep, size_t room) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (parts.size() < room) {
        size_t end = text.find(sep, start);
        // With room 2, "a,b,c" gives "a" and "b"; the "c" is not joined to the last part.
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // Padding lets callers index up to room without a check: "a,b" with room 4 gives "a", "b", "",
    // "".
    parts.resize(room);
    return parts;
}

// Text without the mark comes back whole. The last mark counts, so "a=b=on" gives "on".
std::string afterLast(const std::string& s, const std::string& mark) {
    size_t at = s.rfind(mark);
    return at == std::string::npos ? s : s.substr(at + mark.size());
}

std::string beforeFirst(const std::string& s, const std::string& mark) {
    // When the mark is absent, find() returns npos and substr() keeps the whole text.
    return s.substr(0, s.find(mark));
}

std::optional<int> decimal(const std::string& s) {
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 10);
    // The number must fill the text: "-3" gives -3, while "12x", "+3", " 3" and a value too large
    // for int give nothing. Callers trim first.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

// For "<ids>a, b,c,d</ids><img>L</img>" the comma split leaves "d</ids><img>L</img>" as the fourth
// part, so both the last id and the picture link L are cut from it. A link containing a comma
// would end at that comma.
ExitRules ExitRules::parse(const std::string& text) {
    std::vector<std::string> parts = split(text, ',', 9);
    ExitRules r;
    r.ids[0] = trim(afterLast(parts[0], "<ids>"));
    r.ids[1] = trim(parts[1]);
    r.ids[2] = trim(parts[2]);
    r.ids[3] = trim(beforeFirst(parts[3], "</ids>"));
    size_t img = parts[3].find("<img>");
    if (img != std::string::npos) r.picture = trim(beforeFirst(parts[3].substr(img + 5), "</img>"));
    return r;
}

StartRules StartRules::parse(const std::string& text) {
    // A short file gives empty entries: its switches are then false, its numbers unset and its
    // links empty.
    std::vector<std::string> entries = split(text, '|', 9);
    for (std::string& e : entries) e = trim(afterLast(e, "="));
    StartRules r;
    // The match is exact after trimming: "panel=on" switches it on, "panel=ON" does not.
    r.first = entries[0] == "on";
    r.second = entries[1] == "on";
    r.useCase = decimal(entries[2]);
    r.load = decimal(entries[3]);
    r.show = decimal(entries[4]);
    // The sixth entry is itself a comma list, so the ids need a second split.
    std::vector<std::string> ids = split(entries[5], ',', 4);
    for (int i = 0; i < 4; ++i) r.newIds[i] = trim(ids[i]);
    r.thumbPicture = entries[6];
    r.adId = entries[7];
    r.adPicture = entries[8];
    return r;
}

void StartRules::storePolicy() const {
    Settings* s = Settings::instance();
    const std::pair<const char*, const std::optional<int>*> values[] = {
        {key::useCase, &useCase}, {key::load, &load}, {key::show, &show}};
    for (auto& [key, value] : values) {
        if (*value)
            s->writeInt(key, **value);
        else
            log("promotion: the start file's \"%s\" is not a number: the stored value stays", key);
    }
}

void Promotion::resetKeys() {
    Settings* s = Settings::instance();
    for (const char* key :
         {key::rulesMetaResponce, key::rulesExitMetaResponce, key::exitImagePath, key::adImagePath,
          key::newImagePath})
        s->writeString(key, "NULL");
    s->writeBool(key::laodingImages, true);
    for (const char* key :
         {key::downloadAdImageComplete, key::downloadExitImageComplete, key::downloadThumbImageComplete})
        s->writeBool(key, false);
}

Promotion* Promotion::instance() {
    static std::unique_ptr<Promotion> slot;
    return runtimeSingleton(slot);
}

Promotion::Promotion() {
    // The two callbacks order their strings differently: the id comes last on success and first on
    // error. The compiler cannot catch a swap.
    downloader.onSuccess = [this](const std::string& url, const std::string& path, const std::string& id) {
        onSuccess(url, path, id);
    };
    downloader.onError = [this](const std::string& id, const std::string& url, const std::string& path,
                                const std::string& error) { onError(id, url, path, error); };
}

std::string Promotion::host() {
    std::string h = LaunchOptions::current().promoHost;
    while (!h.empty() && h.back() == '/') h.pop_back();
    return h;
}

void Promotion::get(const std::string& path, Ref* owner, std::function<void(const HttpResponse&)> done) {
    std::string site = host();
    if (site.empty()) {
        log("promotion: offline, no request for %s", path.c_str());
        WeakRef<Ref> weak(owner);
        // Waiting a frame means done never runs inside get() itself, so callers can finish their
        // own setup first.
        Stage::instance()->scheduler()->runNextFrame([weak, owner, done = std::move(done)] {
            // The raw pointer is only tested for null, to tell "no owner was given" from "the
            // owner is gone"; it is never dereferenced.
            if (owner && !weak) return;
            done(HttpResponse{});
        });
        return;
    }
    HttpRequest req;
    req.url = site + path;
    req.tag = "Get Response";
    req.connectTimeoutSec = 4;
    if (owner) req.setOwner(owner);
    req.done = std::move(done);
    HttpClient::instance()->send(std::move(req));
}

bool Promotion::isPackageName(const std::string& appId) {
    if (appId.empty()) return false;
    // Characters such as "&", "=" and "/" fail, so an id cannot add further parameters to the
    // store link.
    for (char c : appId)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '.'))
            return false;
    return true;
}

void Promotion::openStorePage(const std::string& appId) {
    // An id missing from the exit file is parsed as "", and stops here.
    if (!isPackageName(appId)) {
        log("store page not opened: app id \"%s\" is not a package name", appId.c_str());
        return;
    }
    openUrl("market://details?id=" + appId);
}

void Promotion::callForLinks() {
    Settings* s = Settings::instance();
    if (!s->readBool(key::downloadExitImageComplete, false))
        get(kExitFile, nullptr, [this](const HttpResponse& r) { exitFileReceived(r); });
    if (!(s->readBool(key::downloadAdImageComplete, false) && s->readBool(key::laodingImages, false)))
        get(kStartFile, nullptr, [this](const HttpResponse& r) { startFileReceived(r); });
}

void Promotion::exitFileReceived(const HttpResponse& r) {
    Settings* s = Settings::instance();
    if (!r.succeed || r.status != 200) {
        s->writeBool(key::laodingImages, false);
        return;
    }
    s->writeString(key::rulesExitMetaResponce, r.body);
    fetchPicture(exitStarted, ExitRules::parse(r.body).picture, key::downloadExitImageComplete,
                 key::exitImagePath, "exitImage.png", "exitLoader");
}

void Promotion::startFileReceived(const HttpResponse& r) {
    Settings* s = Settings::instance();
    if (!r.succeed || r.status != 200) {
        s->writeBool(key::laodingImages, false);
        return;
    }
    s->writeString(key::rulesMetaResponce, r.body);
    StartRules rules = StartRules::parse(r.body);
    rules.storePolicy();
    if (!rules.thumbPicture.empty())
        fetchPicture(thumbStarted, rules.thumbPicture, key::downloadThumbImageComplete, key::newImagePath,
                     "newImage.png", "thumbLoader");
    if (!rules.adPicture.empty())
        fetchPicture(adStarted, rules.adPicture, key::downloadAdImageComplete, key::adImagePath,
                     "adImage.png", "promotionLoader");
}

void Promotion::fetchPicture(bool& started, const std::string& link, const char* doneKey, const char* pathKey,
                             const char* file, const char* id) {
    // The flag is never cleared, so a picture whose download fails is not started again by this
    // object. A refused link leaves it false, and a later file can still supply a good one.
    if (started) return;
    if (!isHttpUrl(link)) {
        log("promotion: picture link \"%s\" for %s is not http or https: not downloaded", link.c_str(), id);
        return;
    }
    started = true;
    Settings* s = Settings::instance();
    // The path is stored before the file exists; it is meaningful only once doneKey is true.
    s->writeBool(doneKey, false);
    s->writeString(pathKey, Files::instance()->dataFolder() + file);
    downloadImageFromUrl({link}, {file}, id);
}

void Promotion::downloadImageFromUrl(const std::vector<std::string>& links,
                                     const std::vector<std::string>& names, const std::string& id) {
    Settings::instance()->writeBool(key::laodingImages, true);
    std::vector<DownloadJob> units;
    for (size_t i = 0; i < links.size() && i < names.size(); ++i) units.push_back({links[i], names[i]});
    downloader.downloadBatch(units, id, 4);
}

void Promotion::onSuccess(const std::string& url, const std::string& path, const std::string& id) {
    // A promotion picture counts only when it is one the game can show: it decodes, and it is no
    // larger than a screen needs (a bigger one would stall the game while decoding and take a lot of
    // memory). Anything else is a failed download.
    std::string why;
    if (!checkPicture(path, engine::kMaxPictureSide, engine::kMaxPicturePixels, why)) {
        log("promotion: %s from %s is refused: %s", path.c_str(), url.c_str(), why.c_str());
        std::remove(path.c_str());
        onError(id, url, path, "refused picture: " + why);
        return;
    }
    Settings* s = Settings::instance();
    if (id == "exitLoader") s->writeBool(key::downloadExitImageComplete, true);
    if (id == "promotionLoader") s->writeBool(key::downloadAdImageComplete, true);
    if (id == "thumbLoader") s->writeBool(key::downloadThumbImageComplete, true);
}

// What a failed batch leaves depends only on which batch it was.
void Promotion::onError(const std::string& id, const std::string& url, const std::string&,
                        const std::string& error) {
    log("promotion: download %s of %s failed: %s", id.c_str(), url.c_str(), error.c_str());
    Settings* s = Settings::instance();
    if (id == "exitLoader") {
        s->writeString(key::rulesExitMetaResponce, "NULL");
        s->writeBool(key::downloadExitImageComplete, false);
    } else if (id == "promotionLoader") {
        s->writeString(key::rulesMetaResponce, "NULL");
        s->writeBool(key::downloadAdImageComplete, false);
    } else if (id == "thumbLoader") {
        s->writeBool(key::downloadThumbImageComplete, false);
    }
}
