// Knobs of the long-running probes, read from the environment so that the same tests run briefly
// in the suite and for hours by hand (scripts/probes.sh).
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace probes {

// The variable as a whole number, or `fallback` if it is unset or not one.
inline long long envNumber(const char* name, long long fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    const long long n = std::strtoll(v, &end, 10);
    return *end == '\0' && n >= 0 ? n : fallback;
}

// "1,2,3" as numbers; `fallback` if unset.
inline std::vector<unsigned> envSeeds(const char* name, std::vector<unsigned> fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    std::vector<unsigned> out;
    std::string text = v;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string word = text.substr(start, comma - start);
        if (!word.empty()) out.push_back(unsigned(std::strtoul(word.c_str(), nullptr, 10)));
        start = comma + 1;
    }
    return out.empty() ? fallback : out;
}

}  // namespace probes
