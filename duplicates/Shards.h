// Splitting the all-versus-all work of a catalogue over N independent runs (the machines of a
// cluster, the tasks of a job array). The unit of work is a row: one encounter compared, as the
// probe, with every encounter of another individual. Each row goes to exactly one shard, so the
// shards are disjoint and together are the whole; the split depends on the catalogue alone, so
// that every run computes the same one without talking to the others.
//
// Shards are balanced by cost, not by count: a comparison costs about the product of the two
// prints' element counts (anchors included), so a row costs its probe's count times the sum over
// its references. Rows are dealt out largest first, each to the shard with the least cost so
// far (the lowest-numbered of equals): no shard exceeds the average by more than the costliest
// row.
// Integer arithmetic throughout, so the split is the same on every machine. Pure functions;
// safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trel::duplicates {

struct Shard {
    std::size_t index = 0;  // 0-based here; written "I/N" with I from 1 on the command line
    std::size_t count = 1;
};

// Parses "I/N" with 1 <= I <= N (decimal, nothing around). Returns nothing iff malformed.
std::optional<Shard> parseShard(std::string_view text);

// The cost of each row of the all-versus-all work: row i compares encounter i (elements[i]
// elements) with every encounter j whose individualOf[j] differs and, where `groupOf` is not
// empty, whose groupOf[j] is the same (identify/Gallery.h: a row of kNoGroup costs nothing).
// REQUIRES: elements.size() == individualOf.size() (== groupOf.size() unless it is empty);
// counts are not negative.
std::vector<std::uint64_t> rowCosts(std::span<const std::int32_t> elements,
                                    std::span<const std::size_t> individualOf,
                                    std::span<const std::size_t> groupOf = {});

// The shard, 0 to shardCount - 1, of each row, as described above.
// REQUIRES: shardCount >= 1.
std::vector<std::size_t> assignShards(std::span<const std::uint64_t> costs, std::size_t shardCount);

}  // namespace trel::duplicates
