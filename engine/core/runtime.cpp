/*
 * Sets up the process-wide state of one run and takes it down again. The current runtime and its
 * stage sit in file-level pointers, so runs must follow one another, not overlap. Teardown purges
 * the stage first, while shutdown functions still find the stage object and the settings open.
 */
#include "engine/core/runtime.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/stage.h"
#include "engine/core/trace.h"

namespace engine {

namespace {
Runtime* g_runtime = nullptr;
Stage* g_ownedStage = nullptr;
}  // namespace

Runtime* Runtime::current() {
    return g_runtime;
}

Runtime::Runtime(const RuntimeOptions& opts) : opts_(opts) {
    g_runtime = this;
    // A write past a file-size limit fails as an error (and is handled as one) instead of ending
    // the process.
    std::signal(SIGXFSZ, SIG_IGN);
    Trace::get().clear();
    clearMissingReports();
    setLogToStderr(!opts.quietLog);

    Files* f = Files::instance();
    f->clearSearchPaths();
    f->setContentRoot(opts.contentRoot);
    dataDir_ = opts.dataDir;
    if (dataDir_.empty()) {
        char tmpl[] = "/tmp/engine-run-XXXXXX";
        if (char* d = mkdtemp(tmpl)) dataDir_ = d;
        ownsDataDir_ = true;
    }
    f->setWritablePath(dataDir_);

    g_ownedStage = new Stage();
    g_ownedStage->surface()->setScreenSize(opts.frameSize);
    if (opts.openSettings) Settings::instance()->open(f->dataFolder() + "settings.db");
}

Runtime::~Runtime() {
    if (g_ownedStage) g_ownedStage->purge();
    for (auto it = shutdown_.rbegin(); it != shutdown_.rend(); ++it) (*it)();
    shutdown_.clear();
    delete g_ownedStage;
    g_ownedStage = nullptr;
    // No later frame end will drop the references handed over during teardown.
    DeferredRelease::drain();
    // Commits what the shutdown functions wrote, and lets go of the database before its folder is
    // removed.
    Settings::instance()->close();
    if (ownsDataDir_) {
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
    }
    setLogToStderr(true);
    g_runtime = nullptr;
}

void Runtime::advance(double seconds) {
    Stage* d = Stage::instance();
    // The slack absorbs rounding: ten steps of 0.1 sum to 0.9999999999999999, which would
    // otherwise cost an eleventh.
    double until = d->getGameTime() + seconds - 1e-9;
    while (d->getGameTime() < until && !d->isEnding() && (d->isLive() || d->hasBackgroundWork())) d->step();
}

void Runtime::frames(int n) {
    // Unlike advance(), steps even when the stage is ending or frozen.
    for (int i = 0; i < n; ++i) Stage::instance()->step();
}

}  // namespace engine
