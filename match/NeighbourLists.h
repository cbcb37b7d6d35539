// What each reference element's surroundings look like, for the searches that start at the
// previous alignment's partner: for every entry of a ReferenceIndex, its nearest indexed
// neighbours and how far it is, at least, from every centre not among them.
//
// Exact: the bounds are true (real) distances, taken from the scoring's rounded squared
// distances with a relative margin of 2^-30 and an absolute one of 2^-500, far above what
// rounding, underflow and the square root can move them; with the triangle inequality they
// give lower bounds of the scoring's squared distance from a probe centre near an entry to
// every centre beyond its neighbours (see squaredDistanceAtLeast).
//
// Built once per reference, read-only after; searches may share it. Building costs a nearest-
// neighbour search per reference element, which pays only when many alignments are scored.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace trel {

class ReferenceIndex;

namespace detail {

// Bounds are capped here, so that their squares stay finite.
inline constexpr double kFarAway = 1e100;

// An upper bound of the true distance between two points whose squared distance the scoring
// computed as d.
inline double distanceAtMost(double d) {
    return std::sqrt(d) * (1.0 + 0x1p-30) + 0x1p-500;
}

// A lower bound of the true distance between two points whose squared distance the scoring
// computed as d (or as anything larger), at most kFarAway.
inline double distanceAtLeast(double d) {
    if (!(d < kFarAway * kFarAway)) return kFarAway;  // +inf: beyond every finite bound
    const double root = std::sqrt(d) * (1.0 - 0x1p-30) - 0x1p-500;
    return root > 0.0 ? root : 0.0;
}

// A lower bound of the scoring's squared distance between two points at least g apart (true
// distance, g <= kFarAway), or 0 where g is too small for the margins to hold.
inline double squaredDistanceAtLeast(double g) {
    return g > 0x1p-400 ? g * g * (1.0 - 0x1p-30) : 0.0;
}

}  // namespace detail

class NeighbourLists {
public:
    // The `count` nearest neighbours of every entry of `index`, for searches under
    // `ratioTestFactor`.
    NeighbourLists(const ReferenceIndex& index, std::int32_t count, double ratioTestFactor);

    // True iff the lists were built for searches under `ratioTestFactor`.
    bool serves(double ratioTestFactor) const { return ratioTestFactor == ratioTestFactor_; }

    struct Span {
        const std::int32_t* positions;  // entry positions, nearest first
        std::int32_t count;
        double complete;  // every other centre lies at least this far (true distance)
    };

    // complete^2 of entry `position`: a probe centre at a squared distance beyond it gains
    // nothing from the neighbours (an estimate; nothing rests on it).
    double useful(std::int32_t position) const {
        return useful_[static_cast<std::size_t>(position)];
    }

    // A squared distance below which a probe centre has entry `position` as its only
    // candidate: the scoring's squared distance from it to every other centre is larger, and
    // by more than the ratio test asks. Let t be the entry's isolation, a lower bound of the
    // true distance to every other centre, and f = max(1, ratioTestFactor). A probe centre at
    // a true distance s < t / (1 + sqrt f) lies more than t - s > sqrt(f) s from every other
    // centre, so at more than f s^2. The margin of 2^-20 covers the rounding of both squared
    // distances and of this bound. 0 (nothing settles) for a NaN or infinite factor.
    double settled(std::int32_t position) const {
        return settled_[static_cast<std::size_t>(position)];
    }
    Span neighbours(std::int32_t position) const {
        const std::size_t at = static_cast<std::size_t>(position);
        return {positions_.data() + at * static_cast<std::size_t>(count_), counts_[at],
                complete_[at]};
    }

private:
    std::int32_t count_;
    double ratioTestFactor_;
    std::vector<std::int32_t> positions_;  // count_ per entry
    std::vector<std::int32_t> counts_;
    std::vector<double> settled_, complete_, useful_;
};

}  // namespace trel
