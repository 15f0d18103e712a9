#include "engine/core/runtime.h"

#include <cstdlib>
#include <filesystem>

#include "engine/core/director.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/trace.h"

namespace engine {

namespace {
Runtime* g_runtime = nullptr;
Director* g_ownedDirector = nullptr;
}  // namespace

Runtime* Runtime::current() {
    return g_runtime;
}

Runtime::Runtime(const RuntimeOptions& opts) : opts_(opts) {
    g_runtime = this;
    Trace::get().clear();
    clearMissingReports();
    setLogToStderr(!opts.quietLog);

    FileUtils* f = FileUtils::getInstance();
    f->clearSearchPaths();
    f->setContentRoot(opts.contentRoot);
    dataDir_ = opts.dataDir;
    if (dataDir_.empty()) {
        char tmpl[] = "/tmp/quillon-run-XXXXXX";
        if (char* d = mkdtemp(tmpl)) dataDir_ = d;
        ownsDataDir_ = true;
    }
    f->setWritablePath(dataDir_);

    g_ownedDirector = new Director();
    g_ownedDirector->getOpenGLView()->setFrameSize(opts.frameSize);
    if (opts.openSettings) UserDefault::getInstance()->open(f->getWritablePath() + "settings.db");
}

Runtime::~Runtime() {
    if (g_ownedDirector) g_ownedDirector->purge();
    for (auto it = shutdown_.rbegin(); it != shutdown_.rend(); ++it) (*it)();
    shutdown_.clear();
    delete g_ownedDirector;
    g_ownedDirector = nullptr;
    AutoreleasePool::drain();
    UserDefault::getInstance()->close();
    if (ownsDataDir_) {
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
    }
    setLogToStderr(true);
    g_runtime = nullptr;
}

void Runtime::advance(double seconds) {
    Director* d = Director::getInstance();
    double until = d->getGameTime() + seconds - 1e-9;
    while (d->getGameTime() < until && !d->isEnding() && d->isAnimating()) d->step();
}

void Runtime::frames(int n) {
    for (int i = 0; i < n; ++i) Director::getInstance()->step();
}

}  // namespace engine
