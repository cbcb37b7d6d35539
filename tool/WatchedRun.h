// What a long command watches while it runs: Ctrl-C, turned into a stop request within some
// 50 ms (a watcher thread looks at the flag the signal sets, so that a comparison running on
// the command's own thread gives up too), and a progress bar when a person watches the
// terminal. Also the loading of the catalogue that identify, evaluate and duplicates all begin
// with. For the command's own thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <stop_token>
#include <string>
#include <thread>

#include <CLI/CLI.hpp>

#include "catalogue/References.h"
#include "match/CompareOptions.h"
#include "match/ComparePrints.h"
#include "tool/Interrupt.h"
#include "tool/ProgressBar.h"

namespace trel::tool {

class WatchedRun {
public:
    // The bar is drawn on `err` iff it is the terminal's standard error.
    explicit WatchedRun(std::ostream& err);

    // The progress callback to hand to the library: it requests the stop once Ctrl-C came
    // and redraws the bar. It refers to this run, which must outlive it.
    std::function<void(std::size_t done, std::size_t total)> progress();

    // Begins a stage of the bar (nothing without a bar), or erases the bar.
    void startStage(const std::string& label);
    void finishStage();

    std::stop_token token() const { return stop_.get_token(); }
    // Returns true iff Ctrl-C came: the command then writes nothing and exits kExitInterrupted.
    bool stopRequested() const { return stop_.stop_requested() || InterruptCatcher::interrupted(); }

    // Options for one comparison run under this watch: it gives up on Ctrl-C, and once
    // `timeoutSeconds` have passed from now (0: no limit).
    CompareOptions compareOptions(double timeoutSeconds, unsigned threads = 1) const;

private:
    InterruptCatcher catcher_;
    std::stop_source stop_;
    std::unique_ptr<ProgressBar> bar_;
    std::jthread watcher_;  // last: stopped and joined first
};

// For a comparison run with run.compareOptions(timeoutSeconds) that did not finish: writes why
// (Ctrl-C, or the time limit) and returns the exit status; nothing when it finished.
std::optional<int> givenUp(const Comparison& comparison, const WatchedRun& run,
                           double timeoutSeconds, std::ostream& err);

// The --timeout option of a command that compares: seconds one comparison may take.
void addTimeoutOption(CLI::App& app, double& seconds, const std::string& whatThen);

// Loads the catalogue at `path` (a catalogue file, a folder or a list) under `run`, writing
// each skipped entry and note to `err`. On failure writes why and sets `status` (the load's
// error: kExitBadInput; Ctrl-C: kExitInterrupted, saying `nothingDone`, such as "nothing
// ranked"), and returns nothing.
std::optional<catalogue::LoadedReferences> loadWatched(const std::string& path, WatchedRun& run,
                                                       const std::string& label, std::ostream& err,
                                                       const std::string& nothingDone, int& status);

}  // namespace trel::tool
