// A small, tolerant reader for XML property lists as particle designers write them: one top-level
// <dict> of <key>s with <real>, <integer>, <string>, <true/>, <false/> values. Nested dicts,
// arrays and <data> are skipped, not interpreted. No XML library: the format is tiny.
#pragma once

#include <map>
#include <string>

namespace vq::detail {

struct PlistValue {
    enum class Type { Number, String, Bool, Other };
    Type type = Type::Other;
    double number = 0;
    std::string text;  // the element's text for numbers and strings
    bool flag = false;
};

using PlistDict = std::map<std::string, PlistValue>;

// Reads the top-level dictionary. False with `error` set ("line 12: <key> without a value").
[[nodiscard]] bool parsePlist(const std::string& text, PlistDict& out, std::string& error);

// A plain decimal number as a plist writes it: an optional sign and digits, then (unless
// `integer`) a fraction and an exponent. No hex, no "inf", no leading or trailing junk; the value
// must be finite.
[[nodiscard]] bool parseDecimal(const std::string& text, bool integer, double& out);

}  // namespace vq::detail
