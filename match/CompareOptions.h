// How a comparison runs, beyond what it computes: none of these options changes the result of
// a comparison that runs to its end.
#pragma once

#include <chrono>
#include <stop_token>

namespace trel {

struct CompareOptions {
    // Threads that score the refinement's triples: 1 scores them all on the calling thread, 0
    // means one per hardware thread. No more are started than the work repays (below), and the
    // calling thread is one of them. The result is the serial one to the bit.
    unsigned threads = 1;
    // The least work a started thread must have, in searches (triples x probe elements): a
    // thread costs about as much to start as some thousands of searches. Tests set 1 to spread
    // even the smallest refinement.
    long long searchesPerThread = 200000;

    // Lists of each reference element's nearest neighbours, which let the searches start at
    // each probe element's last partner: built when the refinement's triples repay them
    // (whenWorthIt), or always, or never. The tests use `always` to cover them on small prints.
    enum class Neighbours { whenWorthIt, always, never };
    Neighbours neighbours = Neighbours::whenWorthIt;

    // A lower bound of each triple's score, taken as its pairing goes, which gives up on the
    // triple once it cannot beat the best so far: built when the refinement repays its setup
    // (whenWorthIt), or always, or never. The tests use `always` to cover it on small prints.
    enum class Bound { whenWorthIt, always, never };
    Bound bound = Bound::whenWorthIt;

    // A way to stop a comparison that takes too long: the refinement, whose cost grows with the
    // cube of the pairs found, looks at the token and the clock every StopCheck::kInterval
    // triples (on each of its threads). Once stop is requested or the deadline has passed it
    // gives up, and the comparison has finished false and score NaN (comparePrints).
    std::stop_token stop{};
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
};

}  // namespace trel
