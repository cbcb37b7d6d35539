// Batch identification: probe after probe against one catalogue, on one Identifier whose
// workers are started once and kept, and each probe's ranking cut to the rows a person reads:
// the best N individuals, each by its best encounter, or the best N encounters. Every row is
// exactly the RankEntry of identify(), so its score and pairs are those of a direct compare.
//
// A BatchIdentifier is for one thread at a time; the catalogue it looks at must outlive it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "identify/Identify.h"
#include "identify/Ranking.h"
#include "identify/WithinBatch.h"
#include "model/MatchSettings.h"
#include "model/Print.h"

namespace trel::identify {

struct RowOptions {
    std::size_t top = 10;  // rows per probe; 0 keeps them all
    // One row per individual, the best of its encounters. By encounter, a catalogue of several
    // encounters per individual fills the rows after the best with the best individual's other
    // photographs, which tell a person nothing; where every individual has one encounter the
    // two are the same rows.
    bool byIndividual = true;
};

struct ProbeRows {
    std::vector<RankEntry> rows;  // best first
    // The score of the best other individual (the first entry whose individual differs from
    // the best's) divided by the best's, over the rows before the cut (so that --top 1 still
    // has it), whichever rows are kept: never the best individual's own second encounter.
    // Unset without a second individual. +inf when only the best is 0; not a number when
    // neither score is a number.
    std::optional<double> margin;
    // Catalogue positions of the comparisons that timed out (IdentifyOptions::timeout), cut or
    // not; they rank last.
    std::vector<std::size_t> timedOut;
};

// Cuts `ranking` (best first, as identify() gives it) to the rows of `options`.
// individualOf[i] names the individual of catalogue entry i by any number that tells
// individuals apart. REQUIRES: individualOf covers every referenceIndex of the ranking.
ProbeRows rowsOf(std::vector<RankEntry> ranking, std::span<const std::size_t> individualOf,
                 const RowOptions& options);

// Returns true iff a probe whose best score is `best` is a new individual under the
// threshold: its best score is above `newAbove`, or is not a number.
bool isNewIndividual(double best, double newAbove);

class BatchIdentifier {
public:
    // `catalogue[i]` belongs to individual `individualOf[i]`; `threads` workers (0: one per
    // hardware thread). REQUIRES: the two spans are equally long and outlive this object.
    BatchIdentifier(std::span<const PrintView> catalogue, std::span<const std::size_t> individualOf,
                    unsigned threads = 0);

    std::size_t size() const { return catalogue_.size(); }

    // Ranks `probe` against the whole catalogue, or against only the catalogue positions
    // `candidates` lists (ascending, each below size()): the others are not compared, the
    // progress of `run` counts the candidates alone, and the rows and the margin are theirs.
    // `run` carries the progress of this probe's comparisons and the stop request; returns
    // nothing iff the stop left some reference uncompared (a partial ranking is never passed
    // off as a whole one).
    std::optional<ProbeRows> rank(const MatchSettings& settings, PrintView probe,
                                  const RowOptions& rows, const IdentifyOptions& run = {},
                                  std::optional<std::span<const std::size_t>> candidates = {});

    // The probes compared among themselves (identify/WithinBatch.h) on this object's workers.
    RepeatSearch findRepeats(const MatchSettings& settings, std::span<const PrintView> probes,
                             const RepeatOptions& options);

    struct BatchRun {
        std::size_t ranked = 0;       // probes ranked whole, from the first on
        std::size_t comparisons = 0;  // made for those probes
        std::size_t timedOut = 0;     // comparisons timed out over those probes
    };

    // Ranks the probes, handing each ranking to `onProbe` (the probe's position, its rows) on
    // the calling thread, in probe order, as soon as it is done, so that a long batch is
    // written as it goes; the workers go on with the next probes meanwhile
    // (Identifier::identifyEach). `run` applies to each probe, but its progress counts the
    // comparisons of the whole batch. After a stop request no further comparison starts, and
    // a probe that it cuts short is left out whole: the rankings handed on are those of
    // probes 0 to ranked - 1. `candidates` is
    // empty, for every probe against the whole catalogue, or holds each probe's candidates as
    // rank() takes them.
    BatchRun rankAll(const MatchSettings& settings, std::span<const PrintView> probes,
                     const RowOptions& rows, const IdentifyOptions& run,
                     const std::function<void(std::size_t probe, const ProbeRows&)>& onProbe,
                     std::span<const std::vector<std::size_t>> candidates = {});

private:
    std::span<const PrintView> catalogue_;
    std::span<const std::size_t> individualOf_;
    Identifier identifier_;
};

}  // namespace trel::identify
