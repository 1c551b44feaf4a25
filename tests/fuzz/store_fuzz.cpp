// The settings file reader on any bytes, and the round trip: whatever it accepts, written back and
// read again, gives the same values, and writing those gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "store/store_file.h"

namespace {

bool same(const vq::detail::StoredValues& a, const vq::detail::StoredValues& b) {
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        if (i->first != j->first || i->second.key != j->second.key ||
            i->second.type != j->second.type || i->second.value != j->second.value)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    vq::detail::StoredValues values;
    std::string problem;
    if (!vq::detail::parseSettings(text, values, problem)) {
        if (problem.empty() || !values.empty()) std::abort();  // a refusal leaves nothing half read
        return 0;
    }
    const std::string written = vq::detail::serializeSettings(values);
    vq::detail::StoredValues again;
    if (!vq::detail::parseSettings(written, again, problem) || !same(values, again)) std::abort();
    if (vq::detail::serializeSettings(again) != written) std::abort();
    return 0;
}
