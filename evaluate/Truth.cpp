#include "evaluate/Truth.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include <nlohmann/json.hpp>

namespace trel::evaluate {
namespace {

using nlohmann::json;

// Null stands for a new animal. Any other non-string would throw here, so callers check with
// usable first.
std::optional<std::string> individualOf(const json& value) {
    if (value.is_null()) return std::nullopt;
    return value.get<std::string>();
}

}  // namespace

Truth parseTruth(std::string_view text) {
    // A key given twice in one object would leave only its last value, silently: such a file
    // says two things of one probe, so it is refused.
    std::vector<std::set<std::string>> keysOfOpenObjects;
    std::optional<std::string> repeated;
    const json::parser_callback_t watchKeys = [&](int, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::object_start) keysOfOpenObjects.emplace_back();
        if (event == json::parse_event_t::object_end && !keysOfOpenObjects.empty()) {
            keysOfOpenObjects.pop_back();
        }
        if (event == json::parse_event_t::key && !keysOfOpenObjects.empty() && !repeated &&
            !keysOfOpenObjects.back().insert(parsed.get<std::string>()).second) {
            repeated = parsed.get<std::string>();
        }
        return true;
    };
    const json document = json::parse(text, watchKeys, false);
    if (document.is_discarded()) return {std::nullopt, "not valid JSON"};
    if (repeated) {
        return {std::nullopt,
                "the key " + json(*repeated).dump() +
                    " appears twice in one object; the file must say each thing once"};
    }
    std::vector<TruthEntry> entries;
    auto usable = [](const json& v) { return v.is_string() || v.is_null(); };
    if (document.is_array()) {
        for (std::size_t i = 0; i < document.size(); ++i) {
            const json& entry = document[i];
            if (!entry.is_object() || !entry.contains("probe") || !entry["probe"].is_string() ||
                !entry.contains("individual") || !usable(entry["individual"])) {
                return {std::nullopt, "entry " + std::to_string(i) +
                                          ": must be {\"probe\": path, \"individual\": name or "
                                          "null}"};
            }
            entries.push_back(
                {entry["probe"].get<std::string>(), individualOf(entry["individual"])});
        }
    } else if (document.is_object()) {
        for (const auto& [probe, individual] : document.items()) {
            if (!usable(individual)) {
                return {std::nullopt,
                        "probe " + json(probe).dump() + ": the individual must be a name or null"};
            }
            entries.push_back({probe, individualOf(individual)});
        }
    } else {
        return {std::nullopt,
                "must be a list of {\"probe\", \"individual\"} entries or a map of probe to "
                "individual"};
    }
    std::set<std::string> seen;
    for (const TruthEntry& e : entries) {
        if (!seen.insert(e.probe).second)
            return {std::nullopt, "probe " + json(e.probe).dump() + " is named twice"};
    }
    return {std::move(entries), {}};
}

std::optional<std::size_t> individualNamed(const std::string& written,
                                           const std::vector<std::string>& individuals) {
    auto find = [&](const std::string& name) -> std::optional<std::size_t> {
        // A binary search, so individuals must be in ascending order; the position found is the
        // individual's number.
        const auto at = std::lower_bound(individuals.begin(), individuals.end(), name);
        if (at == individuals.end() || *at != name) return std::nullopt;
        return static_cast<std::size_t>(at - individuals.begin());
    };
    // The name as written goes first, so an individual whose own name contains a dot is still
    // found.
    if (auto named = find(written)) return named;
    // Drops the folder and the last extension: "photos/T12.jpg" is looked up as "T12".
    const std::string stem = std::filesystem::path(written).stem().string();
    if (stem.empty() || stem == written) return std::nullopt;
    return find(stem);
}

}  // namespace trel::evaluate
