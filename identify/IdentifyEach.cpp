// Probe after probe on one pool, without a pause between them: each probe's comparisons are
// cut into tasks of a few comparisons, the tasks of all the probes are taken in order from one
// counter, and a gate holds a probe's tasks back only while two probes are in hand (or while a
// probe that runs alone waits its turn).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "identify/Identify.h"
#include "match/Comparer.h"
#include "model/PairCode.h"

namespace trel::identify {
namespace {

constexpr std::size_t kNone = BatchProbe::kNone;

// Comparisons per task at most: enough that taking a task (one counter that every worker
// shares) and writing its entries (where the ranking's cache lines meet another worker's)
// weigh nothing beside them, few enough that a probe's last tasks end close together.
constexpr std::size_t kLargestTask = 32;

// The entry of one comparison by `comparer` of the probe it holds, or nothing when a stop
// request cut it short. The refinement may use `threads` threads.
std::optional<RankEntry> compareOne(Comparer& comparer, std::size_t referenceIndex,
                                    PrintView reference, const IdentifyOptions& options,
                                    unsigned threads) {
    CompareOptions limits;
    limits.threads = threads;
    limits.stop = options.stop;
    if (options.timeout.count() > 0) {
        limits.deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::min(options.timeout, std::chrono::duration<double>(1e9)));
    }
    const Comparer::Result comparison = comparer.compare(reference, limits);
    if (!comparison.finished) {
        if (options.stop.stop_requested()) return std::nullopt;
        return RankEntry{referenceIndex, comparison.score, 0, {}, true};
    }
    std::vector<std::int32_t> codes;
    codes.reserve(comparison.pairs.size());
    for (const MatchPair& pair : comparison.pairs) {
        codes.push_back(encodePairCode(pair.probeIndex, pair.refIndex));
    }
    return RankEntry{referenceIndex, comparison.score, static_cast<std::int32_t>(codes.size()),
                     std::move(codes)};
}

// How one probe's comparisons are laid out among the tasks of the run.
struct Layout {
    std::size_t comparisons = 0;
    std::size_t leftOutAt = kNone;  // where the left-out reference stands among the candidates
    std::size_t perTask = 1;
    std::size_t firstTask = 0;
    std::size_t startsAfter = 0;  // probes handed on before its first task may begin
    unsigned refinementThreads = 1;

    std::size_t tasks() const { return (comparisons + perTask - 1) / perTask; }
};

// The catalogue position of comparison i of `probe`.
std::size_t positionOf(const BatchProbe& probe, const Layout& layout, std::size_t i) {
    const std::size_t j = i < layout.leftOutAt ? i : i + 1;
    return probe.candidates ? (*probe.candidates)[j] : j;
}

// One probe in hand. Its entries stand in comparison order until the last of its tasks sorts
// them; one still holding kNone as its referenceIndex was not compared.
struct Slot {
    std::once_flag begun;
    std::vector<RankEntry> entries;
    std::atomic<std::size_t> tasksLeft{0};
    std::atomic<bool> cut{false};     // a stop request left some comparison undone
    std::atomic<bool> ranked{false};  // all compared and sorted
};

}  // namespace

std::size_t Identifier::identifyEach(const MatchSettings& settings,
                                     std::span<const BatchProbe> probes,
                                     std::span<const PrintView> catalogue,
                                     const IdentifyOptions& options, const OnRanked& onRanked) {
    const std::size_t count = probes.size();
    const unsigned cap = options.threads != 0 ? options.threads : threads();
    const unsigned offered = std::min(cap, threads());

    std::vector<Layout> layouts(count);
    std::vector<std::size_t> firstTasks(count);
    const std::unique_ptr<Slot[]> slots = std::make_unique<Slot[]>(count);
    std::size_t tasks = 0;
    std::size_t total = 0;
    std::size_t lastAlone = kNone;
    for (std::size_t p = 0; p < count; ++p) {
        const BatchProbe& probe = probes[p];
        Layout& layout = layouts[p];
        const std::size_t references =
            probe.candidates ? probe.candidates->size() : catalogue.size();
        if (probe.leftOut != kNone) {
            if (!probe.candidates) {
                if (probe.leftOut < references) layout.leftOutAt = probe.leftOut;
            } else {
                const auto at = std::lower_bound(probe.candidates->begin(), probe.candidates->end(),
                                                 probe.leftOut);
                if (at != probe.candidates->end() && *at == probe.leftOut) {
                    layout.leftOutAt = static_cast<std::size_t>(at - probe.candidates->begin());
                }
            }
        }
        layout.comparisons = references - (layout.leftOutAt != kNone ? 1 : 0);
        // Fewer comparisons than threads leave some idle: the probe then runs alone, and each
        // comparison's refinement may use its share of them, so that no more run in all. A
        // probe with none is no reason for the others to wait.
        const bool alone = layout.comparisons != 0 && layout.comparisons < offered;
        if (alone) {
            layout.refinementThreads = offered / static_cast<unsigned>(layout.comparisons);
        }
        if (!alone) {
            layout.perTask = std::clamp<std::size_t>(
                layout.comparisons / (8 * std::size_t{offered}), 1, kLargestTask);
        }
        layout.firstTask = tasks;
        firstTasks[p] = tasks;
        tasks += layout.tasks();
        const std::size_t afterAlone = lastAlone == kNone ? 0 : lastAlone + 1;
        layout.startsAfter = alone ? p : std::max(p == 0 ? 0 : p - 1, afterAlone);
        if (alone) lastAlone = p;
        total += layout.comparisons;
        slots[p].tasksLeft.store(layout.tasks());
        // A probe with nothing to compare with is ranked already: its ranking is empty.
        if (layout.comparisons == 0) slots[p].ranked.store(true);
    }

    // The gate: the probes handed on so far, which the calling thread alone advances.
    std::mutex gateMutex;
    std::condition_variable_any gateMoved;
    std::atomic<std::size_t> handedOn{0};
    bool failed = false;  // under gateMutex: the run ends, nobody waits for the gate
    const auto fail = [&] {
        {
            std::lock_guard lock(gateMutex);
            failed = true;
        }
        gateMoved.notify_all();
    };
    // Waits until `probesBefore` probes are handed on; false when the run ends first.
    const auto waitForGate = [&](std::size_t probesBefore) {
        std::unique_lock lock(gateMutex);
        return gateMoved.wait(lock, options.stop, [&] {
            return failed || handedOn.load() >= probesBefore;
        }) && !failed;
    };

    // The probe each worker's comparer holds, made ready for this run.
    std::vector<std::size_t> holds(comparers_.size(), kNone);
    const Task work = [&](std::size_t task, unsigned worker) -> std::size_t {
        try {
            const auto after = std::upper_bound(firstTasks.begin(), firstTasks.end(), task);
            const auto p = static_cast<std::size_t>(after - firstTasks.begin()) - 1;
            const Layout& layout = layouts[p];
            Slot& slot = slots[p];
            if (handedOn.load() < layout.startsAfter && !waitForGate(layout.startsAfter)) return 0;
            std::call_once(slot.begun, [&] {
                slot.entries.assign(layout.comparisons, RankEntry{kNone, 0, 0, {}});
            });
            Comparer& mine = comparer(worker);
            if (holds[worker] != p) {
                mine.setProbe(settings, probes[p].print);
                holds[worker] = p;
            }
            const std::size_t first = (task - layout.firstTask) * layout.perTask;
            const std::size_t last = std::min(first + layout.perTask, layout.comparisons);
            std::size_t done = 0;
            for (std::size_t i = first; i < last && !options.stop.stop_requested(); ++i) {
                const std::size_t position = positionOf(probes[p], layout, i);
                std::optional<RankEntry> entry = compareOne(mine, position, catalogue[position],
                                                            options, layout.refinementThreads);
                if (!entry) break;
                slot.entries[i] = std::move(*entry);
                ++done;
            }
            if (done < last - first) slot.cut.store(true);
            // The last task of the probe sees every cut: each is stored before its count.
            if (slot.tasksLeft.fetch_sub(1) == 1 && !slot.cut.load()) {
                sortRanking(slot.entries);
                slot.ranked.store(true);
                ring();
            }
            return done;
        } catch (...) {
            fail();
            throw;
        }
    };

    std::size_t next = 0;  // the next probe to hand on
    TaskOptions each;
    each.threads = cap;
    each.stop = options.stop;
    if (options.progress) {
        each.progress = [&](std::size_t done) { options.progress(done, total); };
    }
    each.onRing = [&] {
        try {
            // Once a stop is requested nothing more is handed on whole, even a probe done.
            while (next < count && !options.stop.stop_requested() && slots[next].ranked.load()) {
                Identification whole;
                whole.ranking = std::move(slots[next].entries);
                onRanked(next, std::move(whole));
                ++next;
                {
                    std::lock_guard lock(gateMutex);
                    handedOn.store(next);
                }
                gateMoved.notify_all();
            }
        } catch (...) {
            fail();
            throw;
        }
    };
    // Those with nothing to compare with at the head of the list: no task rings for them.
    each.onRing();
    forEach(tasks, work, each);

    if (next < count && options.stop.stop_requested()) {
        // The probe the stop cut short (or kept back), with what it had.
        Identification part;
        part.stopped = true;
        for (RankEntry& entry : slots[next].entries) {
            if (entry.referenceIndex != kNone) part.ranking.push_back(std::move(entry));
        }
        sortRanking(part.ranking);
        onRanked(next, std::move(part));
    }
    return next;
}

}  // namespace trel::identify
