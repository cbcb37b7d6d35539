// The review site: a batch identification as pages a person works through, deciding for each
// probe whether it is one of its candidates, a new individual, or unsure (or the pairs of a
// duplicate search, each the same individual or different ones). The site is a folder
// of static files that opens from disk (file://) with no server and no network:
//
//   index.html, review.js, review.css   the page, its script and style (the same for every batch)
//   batch.js                            this batch: every probe, its candidates, their pictures
//   pictures/                           per candidate: probe | reference side by side, and
//                                       the probe aligned on the reference (SVG)
//   photos/                             a copy of every photograph the pictures show
//   .trel-review                        marks the folder as a review site, which may be replaced
//
// The script keeps decisions in the browser's local storage, under a key that is the same
// whenever the same batch is written again, and exports them as decisions.csv.
// Plain functions over the file system; any thread, one call per folder at a time.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "files/Results.h"
#include "model/MatchSettings.h"
#include "model/Print.h"

namespace trel::review {

// A print as the review draws it.
struct ShownPrint {
    Print print;
    std::string image;  // its photograph, openable from here; "" when it names none
};

// A candidate: its row of the results as they were read (rank, individual, encounter, score,
// pairs, the margin on a probe's first), and the reference's print to draw.
struct Candidate : files::ResultRow {
    Candidate() = default;
    explicit Candidate(files::ResultRow row) : files::ResultRow(std::move(row)) {}

    std::optional<ShownPrint> reference;  // nothing when it could not be found
    std::string problem;                  // then why, in one line
    // The encounter's metadata as the catalogue holds it (name, value), shown under it.
    std::vector<std::pair<std::string, std::string>> metadata;
    // A duplicate pair's other direction: the candidate as the probe against the probe.
    std::optional<double> reverseScore;
    std::int32_t reversePairs = 0;
};

struct ProbeReview {
    std::string probe;                  // as the results name it
    std::optional<ShownPrint> print;    // nothing when it could not be read
    std::string problem;                // then why, in one line
    std::vector<Candidate> candidates;  // by rank
    // The other probes of the batch that it looks like (identify --within-batch), best first:
    // their rows, each naming the other probe in looksLike.
    std::vector<files::ResultRow> lookAlikes;
    std::optional<std::string> decision;  // "match" or "new", as identify --new-above wrote it
    // A duplicate pair: the probe is an encounter of the catalogue, of this individual.
    std::optional<std::string> individual;
};

// What the site is for and what it suggests.
struct SiteOptions {
    // Pairs of a duplicate search, each to be called the same individual or different ones;
    // otherwise the probes of a batch, each a match, a new individual or unsure.
    bool duplicates = false;
    // A probe whose best score is above this is suggested as a new individual, one at or below
    // as a match with its best; without it, the decision column of the results suggests.
    std::optional<double> newAbove;
};

// How the site's comparisons run: a stop request gives up and writes nothing; a comparison
// that takes longer than `timeout` (0: no limit) is given up and its candidate shown undrawn.
struct ReviewRun {
    std::stop_token stop = {};
    std::chrono::duration<double> timeout{0};
};

struct SiteReport {
    bool stopped = false;               // a stop request came: nothing was written
    std::optional<std::string> error;   // set iff the site could not be written: one line
    std::vector<std::string> warnings;  // one line each: a photograph left out, a score that
                                        // the settings do not reproduce
    std::size_t pictures = 0;           // candidates drawn
};

// Compares each probe with each of its candidates under `settings`, every comparison before
// any file is touched, then draws them and writes the site into `folder`. The folder is
// created if missing; one that holds anything but an earlier review site is refused, so that
// nothing else is overwritten. A probe or candidate without its print is shown with its
// problem, not drawn.
SiteReport writeReviewSite(const std::string& folder, const std::vector<ProbeReview>& batch,
                           const MatchSettings& settings, const ReviewRun& run = {},
                           const SiteOptions& site = {});

// The decision suggested for `probe`: "new" when its best score is above `newAbove` (or it has
// no candidate), else "match"; without `newAbove`, the decision its results carry, if any.
std::optional<std::string> suggestedDecision(const ProbeReview& probe,
                                             const std::optional<double>& newAbove);

// The key the script keeps this batch's decisions under: a hash of every probe and every
// candidate's rank and encounter, so that writing the same batch again keeps what was decided.
std::string batchId(const std::vector<ProbeReview>& batch);

}  // namespace trel::review
