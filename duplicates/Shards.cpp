#include "duplicates/Shards.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <numeric>
#include <queue>
#include <unordered_map>
#include <utility>

#include "identify/Gallery.h"

namespace trel::duplicates {
namespace {

std::optional<std::size_t> parseCount(std::string_view text) {
    std::size_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
    return value;
}

}  // namespace

std::optional<Shard> parseShard(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::optional<std::size_t> index = parseCount(text.substr(0, slash));
    const std::optional<std::size_t> count = parseCount(text.substr(slash + 1));
    if (!index || !count || *index < 1 || *index > *count) return std::nullopt;
    return Shard{*index - 1, *count};
}

std::vector<std::uint64_t> rowCosts(std::span<const std::int32_t> elements,
                                    std::span<const std::size_t> individualOf,
                                    std::span<const std::size_t> groupOf) {
    // Each element count with the three anchors that every comparison adds.
    auto weight = [&](std::size_t i) { return static_cast<std::uint64_t>(elements[i]) + 3; };
    auto group = [&](std::size_t i) { return groupOf.empty() ? 0 : groupOf[i]; };
    std::unordered_map<std::size_t, std::uint64_t> ofGroup;
    std::map<std::pair<std::size_t, std::size_t>, std::uint64_t> ofIndividual;  // in its group
    for (std::size_t i = 0; i < elements.size(); ++i) {
        ofGroup[group(i)] += weight(i);
        ofIndividual[{individualOf[i], group(i)}] += weight(i);
    }
    std::vector<std::uint64_t> costs(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (group(i) == identify::kNoGroup) continue;
        costs[i] = weight(i) * (ofGroup[group(i)] - ofIndividual[{individualOf[i], group(i)}]);
    }
    return costs;
}

std::vector<std::size_t> assignShards(std::span<const std::uint64_t> costs,
                                      std::size_t shardCount) {
    std::vector<std::size_t> order(costs.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return costs[a] > costs[b]; });
    // (load, shard), least on top: of equal loads the lowest shard.
    using Load = std::pair<std::uint64_t, std::size_t>;
    std::priority_queue<Load, std::vector<Load>, std::greater<>> loads;
    // Shards beyond the number of rows never get one (an empty shard of a lower number always
    // comes first), so only that many are kept: the cost is the catalogue's, whatever N is.
    const std::size_t kept = std::min(shardCount, costs.size());
    for (std::size_t s = 0; s < kept; ++s) loads.push({0, s});
    std::vector<std::size_t> shardOf(costs.size());
    for (std::size_t row : order) {
        const auto [load, shard] = loads.top();
        loads.pop();
        shardOf[row] = shard;
        loads.push({load + costs[row], shard});
    }
    return shardOf;
}

}  // namespace trel::duplicates
