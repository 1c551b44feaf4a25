// JSON output of velquar-sim and of the desktop's script mode: one object per line, keys in the
// order they were added, numbers printed the same way on every run.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace driver {

using Json = nlohmann::ordered_json;

// A measured value (position, time, scale): rounded to 3 decimals so that float noise never shows,
// whole values as integers ("240", not "240.0"), -0 as 0, NaN and infinities as null.
Json number(double value);

// The object as one line of compact JSON, without the newline.
std::string toLine(const Json& object);

}  // namespace driver
