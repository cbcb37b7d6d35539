#include "tool/WatchedRun.h"

#include "tool/ExitStatus.h"

namespace trel::tool {

WatchedRun::WatchedRun(std::ostream& err) {
    if (isTerminalStderr(err)) bar_ = std::make_unique<ProgressBar>(err);
}

std::function<void(std::size_t, std::size_t)> WatchedRun::progress() {
    return [this](std::size_t done, std::size_t total) {
        if (InterruptCatcher::interrupted()) stop_.request_stop();
        if (bar_) bar_->update(done, total);
    };
}

void WatchedRun::startStage(const std::string& label) {
    if (bar_) bar_->start(label);
}

void WatchedRun::finishStage() {
    if (bar_) bar_->finish();
}

std::optional<catalogue::LoadedReferences> loadWatched(const std::string& path, WatchedRun& run,
                                                       const std::string& label, std::ostream& err,
                                                       const std::string& nothingDone,
                                                       int& status) {
    run.startStage(label);
    files::Result<catalogue::LoadedReferences> loaded =
        catalogue::loadReferences(path, run.progress(), run.token());
    run.finishStage();
    if (!loaded.value) {
        err << loaded.error << '\n';
        status = kExitBadInput;
        return std::nullopt;
    }
    const catalogue::References& references = loaded.value->references;
    for (const std::string& line : references.skipped) err << line << '\n';
    for (const std::string& line : references.notes) err << line << '\n';
    if (loaded.value->stopped) {
        err << "interrupted while loading the catalogue; " << nothingDone << '\n';
        status = kExitInterrupted;
        return std::nullopt;
    }
    return std::move(loaded.value);
}

}  // namespace trel::tool
