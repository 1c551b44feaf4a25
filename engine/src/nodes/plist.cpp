/*
 * Reads an XML property list in one forward pass and keeps the entries of its top-level
 * dictionary. Nested dictionaries, arrays, data and dates are walked only to find where they end,
 * so their keys appear in the result without their content. Parsing descends recursively, with one
 * position shared by all the steps; the first failure records a message with its line and travels
 * up as false. Numbers go through a strict decimal check that callers can also use on text of
 * their own.
 */
#include "nodes/plist.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vq::detail {

namespace {

struct Tag {
    std::string name;
    bool closing = false;      // </name>
    bool selfClosing = false;  // <name/>
};

class Reader {
public:
    explicit Reader(const std::string& text) : s_(text) {}

    bool run(PlistDict& out) {
        // A NUL would end the text for every C reader after us, hiding what follows it.
        const std::size_t nul = s_.find('\0');
        // The position is set first because fail derives the line number from it.
        if (nul != std::string::npos) {
            pos_ = nul;
            return fail("NUL byte in the file");
        }
        skipMisc();
        // An empty file passes this test and gets the end-of-file message from readTag instead.
        if (!atEnd() && s_[pos_] != '<') return fail("no top-level <dict>");
        Tag tag;
        if (!readTag(tag)) return false;
        // The <plist> wrapper is optional: a file may begin directly with <dict>.
        if (tag.name == "plist" && !tag.closing && !tag.selfClosing) {
            skipMisc();
            if (!readTag(tag)) return false;
        }
        if (tag.name != "dict" || tag.closing) return fail("no top-level <dict>");
        if (tag.selfClosing) return true;
        return readDict(&out, 0);
    }

    std::string error;

private:
    // Returns false so that callers can report and leave in one statement. Lines are counted from
    // 1, and only on failure, so good files pay nothing for it.
    bool fail(const std::string& what) {
        int line = 1;
        for (std::size_t i = 0; i < pos_ && i < s_.size(); ++i)
            if (s_[i] == '\n') ++line;
        error = "line " + std::to_string(line) + ": " + what;
        return false;
    }

    bool atEnd() const { return pos_ >= s_.size(); }

    // strchr also matches the terminating NUL, so a NUL in the text would pass for a space here
    // and in readTag; run has refused such files beforehand.
    void skipSpace() {
        while (!atEnd() && std::strchr(" \t\r\n", s_[pos_])) ++pos_;
    }

    bool startsWith(const char* p) const { return s_.compare(pos_, std::strlen(p), p) == 0; }

    // Whitespace, <?xml ...?>, <!-- ... --> and <!DOCTYPE ...>.
    void skipMisc() {
        for (;;) {
            skipSpace();
            const char* end = nullptr;
            // "<!--" has to be tested before "<!", which matches it too and would end a comment at
            // its first '>'.
            if (startsWith("<?")) end = "?>";
            else if (startsWith("<!--")) end = "-->";
            else if (startsWith("<!")) end = ">";
            if (!end) return;
            std::size_t close = s_.find(end, pos_ + 2);
            // An unclosed construct moves to the end of the text, where the next readTag reports
            // it.
            pos_ = close == std::string::npos ? s_.size() : close + std::strlen(end);
        }
    }

    // Reads one tag from its '<' through its '>' and leaves the position just after it. Callers
    // must first skip whatever may stand before the tag.
    bool readTag(Tag& tag) {
        tag = Tag{};
        if (atEnd()) return fail("unexpected end of file");
        if (s_[pos_] != '<') return fail("expected a tag");
        ++pos_;
        if (!atEnd() && s_[pos_] == '/') {
            tag.closing = true;
            ++pos_;
        }
        while (!atEnd() && !std::strchr(" \t\r\n/>", s_[pos_])) tag.name.push_back(s_[pos_++]);
        const std::size_t nameEnd = pos_;
        // Attributes are ignored; a quoted '>' inside one is honoured.
        char quote = 0;
        while (!atEnd()) {
            char c = s_[pos_];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            } else if (c == '/') {
                // A slash counts only if nothing but space follows it: in <a b=/c> the 'c' clears
                // the flag again, while <a b="c" /> keeps it.
                tag.selfClosing = true;
            } else if (!std::strchr(" \t\r\n", c)) {
                tag.selfClosing = false;
            }
            ++pos_;
        }
        if (atEnd()) return fail("unterminated <" + tag.name + ">");
        const std::size_t close = pos_++;
        if (tag.name.empty()) return fail("empty tag");
        // This also refuses </dict/>, so a closing tag that gets through is never self-closing as
        // well.
        if (tag.closing) {
            // </name> with nothing but space before the '>'.
            for (std::size_t i = nameEnd; i < close; ++i)
                if (!std::strchr(" \t\r\n", s_[i])) return fail("malformed </" + tag.name + ">");
        }
        return true;
    }

    // Text up to the next '<', entities decoded.
    std::string readText() {
        std::string out;
        while (!atEnd() && s_[pos_] != '<') {
            if (s_[pos_] == '&') {
                static const struct { const char* entity; char c; } kEntities[] = {
                    {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
                bool known = false;
                for (const auto& e : kEntities) {
                    // Decoded characters go to the output and are not scanned again: "&amp;lt;"
                    // yields the text "&lt;", and a decoded '<' does not end the text. An unknown
                    // entity stays as written, ampersand included.
                    if (startsWith(e.entity)) {
                        out.push_back(e.c);
                        pos_ += std::strlen(e.entity);
                        known = true;
                        break;
                    }
                }
                if (known) continue;
            }
            out.push_back(s_[pos_++]);
        }
        return out;
    }

    // Values hold text only, so a child element or a comment before the closing tag is an error.
    bool expectClose(const std::string& name) {
        Tag tag;
        if (!readTag(tag)) return false;
        if (!tag.closing || tag.name != name) return fail("expected </" + name + ">");
        return true;
    }

    // Skips the content of an element already opened by `name` (arrays, data, unknown dicts).
    bool skipElement(const std::string& name, int depth) {
        // The depth is handed on between readDict and skipElement, so mixed nesting shares this
        // one limit and a hostile-looking pile of tags cannot exhaust the stack.
        if (depth > 32) return fail("nesting too deep");
        for (;;) {
            readText();
            Tag tag;
            if (!readTag(tag)) return false;
            if (tag.closing) {
                if (tag.name == name) return true;
                return fail("unexpected </" + tag.name + "> inside <" + name + ">");
            }
            if (!tag.selfClosing && !skipElement(tag.name, depth + 1)) return false;
        }
    }

    // After <dict>; `out` null for nested dictionaries, which are skipped.
    bool readDict(PlistDict* out, int depth) {
        // The top-level dictionary has depth 0; a container at depth 33 is refused.
        if (depth > 32) return fail("nesting too deep");
        for (;;) {
            skipMisc();
            Tag tag;
            if (!readTag(tag)) return false;
            if (tag.closing && tag.name == "dict") return true;
            if (tag.name != "key" || tag.closing) return fail("expected <key>, found <" + tag.name + ">");
            std::string key;
            // <key/> is accepted as an empty key.
            if (!tag.selfClosing) {
                key = trim(readText());
                if (!expectClose("key")) return false;
            }
            skipMisc();
            Tag value;
            if (!readTag(value)) return false;
            if (value.closing) return fail("<key>" + key + "</key> without a value");
            PlistValue v;
            if (value.name == "real" || value.name == "integer") {
                v.type = PlistValue::Type::Number;
                if (!value.selfClosing) {
                    v.text = trim(readText());
                    if (!expectClose(value.name)) return false;
                }
                // An empty element such as <real/> leaves the text empty and fails here. Numbers
                // in nested dictionaries are checked too, so a bad one there rejects the whole
                // file.
                if (!parseDecimal(v.text, value.name == "integer", v.number))
                    return fail("key '" + key + "': bad number '" + v.text + "'");
            } else if (value.name == "string") {
                v.type = PlistValue::Type::String;
                if (!value.selfClosing) {
                    // Unlike keys and numbers, strings keep their surrounding space.
                    v.text = readText();
                    if (!expectClose("string")) return false;
                }
            } else if (value.name == "true" || value.name == "false") {
                v.type = PlistValue::Type::Bool;
                v.flag = value.name == "true";
                if (!value.selfClosing && !expectClose(value.name)) return false;
            } else if (value.name == "dict") {
                if (!value.selfClosing && !readDict(nullptr, depth + 1)) return false;
            } else if (value.name == "array" || value.name == "data" || value.name == "date") {
                if (!value.selfClosing && !skipElement(value.name, depth + 1)) return false;
            } else {
                return fail("key '" + key + "': unknown value <" + value.name + ">");
            }
            // A repeated key replaces the earlier value.
            if (out) (*out)[key] = std::move(v);
        }
    }

    static std::string trim(const std::string& t) {
        std::size_t b = t.find_first_not_of(" \t\r\n");
        if (b == std::string::npos) return {};
        std::size_t e = t.find_last_not_of(" \t\r\n");
        return t.substr(b, e - b + 1);
    }

    const std::string& s_;
    std::size_t pos_ = 0;
};

}  // namespace

// Accepts an optional sign, digits and, unless `integer` is set, a fraction and an exponent.
// "-1.5e3" has two mantissa digits and is used up to its end, giving -1500; ".5" and "5." pass,
// while "." and "1e" do not. Surrounding space is refused, so callers trim first.
bool parseDecimal(const std::string& text, bool integer, double& out) {
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i - start;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t mantissa = digits();
    if (!integer) {
        if (i < text.size() && text[i] == '.') {
            ++i;
            mantissa += digits();
        }
        if (mantissa > 0 && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
            ++i;
            if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
            if (digits() == 0) return false;
        }
    }
    // Anything left over fails, which keeps out forms strtod would take, such as "inf", "nan" and
    // "0x10".
    if (mantissa == 0 || i != text.size()) return false;
    // Only what was checked above reaches strtod.
    out = std::strtod(text.c_str(), nullptr);
    // "1e999" is well formed but overflows to infinity and is refused; `out` has been overwritten
    // by then.
    return std::isfinite(out);
}

bool parsePlist(const std::string& text, PlistDict& out, std::string& error) {
    out.clear();
    Reader reader(text);
    if (!reader.run(out)) {
        error = reader.error;
        // Entries read before the error are dropped, so a caller never sees half a dictionary.
        out.clear();
        return false;
    }
    return true;
}

}  // namespace vq::detail
