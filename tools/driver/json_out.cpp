#include "json_out.h"

#include <cmath>
#include <cstdint>

namespace driver {

Json number(double value) {
    if (!std::isfinite(value)) return nullptr;
    double rounded = std::round(value * 1000.0) / 1000.0;
    if (rounded == 0) rounded = 0;  // no "-0"
    if (std::fabs(rounded) < 1e15 && rounded == std::floor(rounded))
        return static_cast<std::int64_t>(rounded);
    return rounded;
}

std::string toLine(const Json& object) {
    // Invalid UTF-8 in a text (a log line, a host argument) is replaced, never fatal.
    return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace driver
