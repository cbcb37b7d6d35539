#include "tool/WatchedRun.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include "files/QuotedPath.h"
#include "tool/ExitStatus.h"
#include "tool/NumberOptions.h"

namespace trel::tool {

WatchedRun::WatchedRun(std::ostream& err) {
    if (isTerminalStderr(err)) bar_ = std::make_unique<ProgressBar>(err);
    // The signal handler may only set a flag; this turns it into the stop request. Without
    // the thread (none may start), the progress callback still does.
    try {
        watcher_ = std::jthread([this](std::stop_token done) {
            std::mutex mutex;
            std::condition_variable_any wake;
            std::unique_lock lock(mutex);
            while (!wake.wait_for(lock, done, std::chrono::milliseconds(50), [] {
                return false;
            }) && !done.stop_requested()) {
                if (InterruptCatcher::interrupted()) {
                    stop_.request_stop();
                    return;
                }
            }
        });
    } catch (const std::system_error&) {
    }
}

CompareOptions WatchedRun::compareOptions(double timeoutSeconds, unsigned threads) const {
    CompareOptions options;
    options.threads = threads;
    options.stop = token();
    if (timeoutSeconds > 0) {
        options.deadline = std::chrono::steady_clock::now() +
                           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(timeoutSeconds));
    }
    return options;
}

std::optional<int> givenUp(const Comparison& comparison, const WatchedRun& run,
                           double timeoutSeconds, std::ostream& err) {
    if (run.stopRequested()) {
        err << "interrupted; nothing written\n";
        return kExitInterrupted;
    }
    if (comparison.finished) return std::nullopt;
    err << "the comparison took longer than --timeout " << timeoutSeconds
        << " s and was given up; nothing written\n";
    return kExitBadInput;
}

void addTimeoutOption(CLI::App& app, double& seconds, const std::string& whatThen) {
    app.add_option("--timeout", seconds,
                   "seconds one comparison may take; " + whatThen + " (0: no limit)")
        ->capture_default_str()
        ->check(aNumber())
        ->check(CLI::NonNegativeNumber);
}

std::function<void(std::size_t, std::size_t)> WatchedRun::progress() {
    return [this](std::size_t done, std::size_t total) {
        // The interrupt is noticed only when progress is reported, and a stop once requested stays
        // requested for later stages of the same run.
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
    // A ranking against nothing would look like an answer: a header and no rows.
    if (references.encounters.empty()) {
        err << files::quotedPath(path) << ": no encounters in the catalogue"
            << (references.skipped.empty() ? "" : ", none of its entries usable")
            << "; nothing to compare against\n";
        status = kExitBadInput;
        return std::nullopt;
    }
    return std::move(loaded.value);
}

}  // namespace trel::tool
