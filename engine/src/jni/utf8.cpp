// UTF-8 and the JVM's modified UTF-8. NewStringUTF reads modified UTF-8 only: U+0000 as C0 80 and
// code points above U+FFFF as two 3-byte surrogates. Text of the game (and of the player, the
// plug-in, the host) is standard UTF-8 and may be broken; nothing reaches NewStringUTF unchecked.
#include <cstdint>
#include <string>
#include <string_view>

#include "vq/jni.h"

namespace vq::jni {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

void appendThreeByte(std::string& out, unsigned unit) {
    out += static_cast<char>(0xE0 | (unit >> 12));
    out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (unit & 0x3F));
}

void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        appendThreeByte(out, cp);
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Length of the modified UTF-8 sequence at p (0 if invalid) and its UTF-16 unit.
std::size_t readModified(const unsigned char* p, std::size_t left, unsigned& unit) {
    unsigned char b = p[0];
    if (b >= 0x01 && b < 0x80) {
        unit = b;
        return 1;
    }
    if (b >= 0xC0 && b < 0xE0) {
        if (left < 2 || !isContinuation(p[1])) return 0;
        unit = ((b & 0x1Fu) << 6) | (p[1] & 0x3Fu);
        // Only U+0000 may use the overlong two-byte form (C0 80).
        if (unit < 0x80 && unit != 0) return 0;
        if (unit == 0 && b != 0xC0) return 0;
        return 2;
    }
    if (b >= 0xE0 && b < 0xF0) {
        if (left < 3 || !isContinuation(p[1]) || !isContinuation(p[2])) return 0;
        unit = ((b & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
        if (unit < 0x800) return 0;
        return 3;
    }
    return 0;
}

}  // namespace

std::string sanitizeUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char b = s[i];
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        // Length and the allowed range of the second byte, which rules out overlong forms,
        // surrogates and code points beyond U+10FFFF.
        std::size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
        } else if (b == 0xE0) {
            len = 3, lo = 0xA0;
        } else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
            len = 3;
        } else if (b == 0xED) {
            len = 3, hi = 0x9F;
        } else if (b == 0xF0) {
            len = 4, lo = 0x90;
        } else if (b >= 0xF1 && b <= 0xF3) {
            len = 4;
        } else if (b == 0xF4) {
            len = 4, hi = 0x8F;
        }
        if (len == 0 || i + 1 >= n || s[i + 1] < lo || s[i + 1] > hi) {
            out += kReplacement;
            ++i;
            continue;
        }
        // The maximal well-formed prefix becomes one replacement if the sequence breaks off.
        std::size_t k = 2;
        while (k < len && i + k < n && isContinuation(s[i + k])) ++k;
        if (k < len) {
            out += kReplacement;
            i += k;
            continue;
        }
        out.append(bytes.data() + i, len);
        i += len;
    }
    return out;
}

std::string toModifiedUtf8(std::string_view bytes) {
    const std::string clean = sanitizeUtf8(bytes);
    std::string out;
    out.reserve(clean.size() + clean.size() / 2);
    const auto* s = reinterpret_cast<const unsigned char*>(clean.data());
    for (std::size_t i = 0; i < clean.size();) {
        unsigned char b = s[i];
        if (b == 0) {
            out += "\xC0\x80";
            ++i;
        } else if (b >= 0xF0) {  // well-formed after sanitizeUtf8: four bytes
            std::uint32_t cp = ((b & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) |
                               ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3Fu);
            cp -= 0x10000;
            appendThreeByte(out, 0xD800 + (cp >> 10));
            appendThreeByte(out, 0xDC00 + (cp & 0x3FF));
            i += 4;
        } else {
            std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : 3;
            out.append(clean, i, len);
            i += len;
        }
    }
    return out;
}

bool isModifiedUtf8(const char* text) {
    if (!text) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    std::size_t left = std::char_traits<char>::length(text);
    while (left > 0) {
        unsigned unit = 0;
        std::size_t len = readModified(p, left, unit);
        if (len == 0) return false;
        p += len;
        left -= len;
    }
    return true;
}

std::string fromModifiedUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        if (s[i] == 0) {  // a raw zero inside a view: keep it
            out += '\0';
            ++i;
            continue;
        }
        unsigned unit = 0;
        std::size_t len = readModified(s + i, n - i, unit);
        if (len == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        i += len;
        if (unit >= 0xD800 && unit < 0xDC00) {
            unsigned low = 0;
            std::size_t len2 = i < n ? readModified(s + i, n - i, low) : 0;
            if (len2 == 3 && low >= 0xDC00 && low < 0xE000) {
                i += len2;
                appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            } else {
                out += kReplacement;  // a lone high surrogate has no UTF-8 form
            }
        } else if (unit >= 0xDC00 && unit < 0xE000) {
            out += kReplacement;  // a lone low surrogate
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

}  // namespace vq::jni
