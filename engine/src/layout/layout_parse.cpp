// Layout text -> NodeDesc tree. The JSON is read through our own SAX handler so that a syntax
// error arrives as a value (no exception leaves nlohmann), repeated keys are caught and deep
// nesting is bounded before anything recursive touches the document.
#include "layout/layout_parse.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace vq::detail {

namespace {

using nlohmann::json;
using ObjectKey = const json::object_t*;

// Document nesting (objects and arrays) allowed; a node level takes two (object + children).
constexpr std::size_t kMaxJsonDepth = 200;

// Builds a json DOM; records repeated keys by the heap object that holds them (the object_t of
// a json value keeps its address when the value itself is moved).
class DomBuilder {
public:
    // The handler starts with an empty stack, so the first value the parser reports becomes the
    // root. Every callback answers true to go on, and a false answer stops the parse there.
    explicit DomBuilder(json& root) : root_(root) {}

    bool null() { return put(json(nullptr)); }
    bool boolean(bool v) { return put(json(v)); }
    bool number_integer(json::number_integer_t v) { return put(json(v)); }
    bool number_unsigned(json::number_unsigned_t v) { return put(json(v)); }
    bool number_float(json::number_float_t v, const json::string_t&) { return put(json(v)); }
    bool string(json::string_t& v) { return put(json(std::move(v))); }
    bool binary(json::binary_t& v) { return put(json(json::binary_t(std::move(v)))); }

    bool start_object(std::size_t) { return open(json::object()); }
    bool end_object() { stack_.pop_back(); return true; }
    bool start_array(std::size_t) { return open(json::array()); }
    bool end_array() { stack_.pop_back(); return true; }

    // The parser reports a key before its value, so the key waits in key_ until place() uses it.
    // The repeat test works because an earlier value under the same key is already in the map by
    // then.
    bool key(json::string_t& k) {
        json& object = *stack_.back();
        auto& map = object.get_ref<json::object_t&>();
        // Only the first repeated key of an object is kept: {"a":1,"b":2,"a":3,"b":4} records "a".
        // The copy must be made before the next line moves k away.
        if (map.count(k) != 0 && duplicates_.count(&map) == 0) duplicates_[&map] = k;
        key_ = std::move(k);
        return true;
    }

    // Runs for errors the parser itself finds, not when open() refuses a container, so the depth
    // message set there is not overwritten.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
        error_ = ex.what();
        // "[json.exception.parse_error.101] parse error at line 3, column 7: syntax error ..."
        const std::string marker = "parse error at ";
        const auto at = error_.find(marker);
        if (at != std::string::npos) error_ = error_.substr(at + marker.size());
        return false;
    }

    const std::string& error() const { return error_; }
    const std::map<ObjectKey, std::string>& duplicates() const { return duplicates_; }

private:
    // Places a value where the parser is: the root, the next array element or the current key.
    json* place(json&& value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        json& parent = *stack_.back();
        if (parent.is_array()) {
            auto& array = parent.get_ref<json::array_t&>();
            array.push_back(std::move(value));
            return &array.back();
        }
        auto& map = parent.get_ref<json::object_t&>();
        // A repeated key lands on the same slot and its later value replaces the earlier one,
        // which is why key() has to note the repeat while it can still be seen. A nested object
        // may overwrite key_ freely, as the slot of its container has been chosen by then.
        json& slot = map[key_];
        slot = std::move(value);
        return &slot;
    }
    bool put(json&& value) {
        place(std::move(value));
        return true;
    }
    bool open(json&& container) {
        // Tested before the push, so 200 containers may be open and the 201st is refused. The
        // document object is level 1 and the root node level 2, so a node 99 generations below the
        // root sits at level 200 and cannot hold even a 'position' array.
        if (stack_.size() >= kMaxJsonDepth) {
            error_ = "nested more than " + std::to_string(kMaxJsonDepth) + " levels deep";
            depthExceeded_ = true;
            return false;
        }
        // The container is put in its final place while still empty and then filled through the
        // pointer. Pushing a pointer to the argument instead would leave it dangling once this
        // call returns.
        stack_.push_back(place(std::move(container)));
        return true;
    }

    json& root_;
    // Pointers into the DOM: an array's elements may move when it grows, but only the innermost
    // open container grows, and it is the last entry here.
    std::vector<json*> stack_;
    json::string_t key_;
    // Keyed by address, so the entries mean something only for the DOM built here and only while
    // it lives; a copy of the document would have other addresses and its repeats would go
    // unnoticed.
    std::map<ObjectKey, std::string> duplicates_;
    std::string error_;
    bool depthExceeded_ = false;

public:
    bool depthExceeded() const { return depthExceeded_; }
};

// Fields that any kind of node may carry. A name added here or in kindFields() also needs a branch
// in Reader::field(), which otherwise accepts the field and drops its value.
const std::set<std::string>& commonFields() {
    static const std::set<std::string> f{"kind", "name",     "class",   "position", "anchor",
                                         "size", "scale",    "rotation", "visible", "opacity",
                                         "color", "z",       "children"};
    return f;
}

// The keys are the complete list of kinds that node() accepts, and each set holds what that kind
// takes beyond the common fields. The empty set for "node" is therefore needed to make that kind
// valid.
const std::map<std::string, std::set<std::string>>& kindFields() {
    static const std::map<std::string, std::set<std::string>> k{
        {"node", {}},
        {"sprite", {"picture", "flipX", "flipY"}},
        {"image", {"picture", "flipX", "flipY"}},
        {"label", {"text", "font", "fontSize", "textColor", "align", "wrapWidth", "outlineColor", "outlineWidth"}},
        {"button",
         {"picture", "pressedPicture", "flipX", "flipY", "text", "font", "fontSize", "textColor",
          "callback"}},
        {"particles", {"file"}},
    };
    return k;
}

// Lets node() tell two mistakes apart: a misspelt "txet" is unknown everywhere, while "text" on a
// sprite exists but does not apply to that kind.
bool isKnownField(const std::string& field) {
    if (commonFields().count(field)) return true;
    for (const auto& kind : kindFields())
        if (kind.second.count(field)) return true;
    return false;
}

// %g drops trailing zeros, so a limit of 8.0f reads as "8" in a message, and its six significant
// digits fit the buffer easily.
std::string show(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

// The root path already ends in a slash, so joining is special there: "/" and "mainNode" give
// "/mainNode", and adding "btnQuit" gives "/mainNode/btnQuit".
std::string childPath(const std::string& parent, const std::string& segment) {
    return parent == "/" ? "/" + segment : parent + "/" + segment;
}

// Checks the DOM and fills the NodeDesc tree in one recursive walk that stops at the first
// problem. fail() stores the path and text, and the false it returns is passed straight up, so no
// caller may go on or overwrite the message after a false.
class Reader {
public:
    Reader(const std::map<ObjectKey, std::string>& duplicates, std::string& error,
           std::string& errorPath)
        : duplicates_(duplicates), error_(error), errorPath_(errorPath) {}

    bool document(const json& doc, NodeDesc& root) {
        if (!doc.is_object()) return fail("/", "the file must hold one JSON object");
        // Must follow the is_object() test, because checkDuplicates() takes a reference to the
        // object inside and that throws for any other type.
        if (!checkDuplicates(doc, "/")) return false;
        for (const auto& item : doc.items()) {
            const std::string& k = item.key();
            if (k != "format" && k != "version" && k != "root")
                return fail("/", "unknown field '" + k + "'");
        }
        const auto format = doc.find("format");
        if (format == doc.end()) return fail("/", "missing 'format'");
        if (!format->is_string() || format->get_ref<const std::string&>() != "velquar-layout")
            return fail("/", "'format' must be \"velquar-layout\"");
        const auto version = doc.find("version");
        if (version == doc.end()) return fail("/", "missing 'version'");
        // True for signed and unsigned integers alike, but not for 1.0, which the parser stores as
        // a float.
        if (!version->is_number_integer())
            return fail("/", "'version' must be an integer");
        if (*version != 1)
            return fail("/", "unsupported version " + version->dump() + " (expected 1)");
        const auto rootNode = doc.find("root");
        if (rootNode == doc.end()) return fail("/", "missing 'root'");
        // The empty parent path is what marks the root and gives it the path "/"; the index plays
        // no part there.
        return node(*rootNode, "", 0, root);
    }

private:
    bool fail(const std::string& path, std::string problem) {
        errorPath_ = path;
        error_ = std::move(problem);
        return false;
    }

    // Needs a json object that still sits in the DOM the builder filled, since the lookup goes by
    // its address. The inside argument names a nested object that has no node path of its own,
    // such as 'callback'.
    bool checkDuplicates(const json& object, const std::string& path, const char* inside = nullptr) {
        const auto it = duplicates_.find(&object.get_ref<const json::object_t&>());
        if (it == duplicates_.end()) return true;
        std::string problem = "field '" + it->second + "' given twice";
        if (inside) problem += std::string(" in '") + inside + "'";
        return fail(path, problem);
    }

    static bool toFloat(const json& v, float& out) {
        if (!v.is_number()) return false;
        const double d = v.get<double>();
        // The range is tested while the value is still a double, because converting one beyond the
        // float range is undefined. So 1e39 is refused, and out stays as it was.
        if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) return false;
        out = static_cast<float>(d);
        return true;
    }

    static bool toInt(const json& v, long long lo, long long hi, int& out) {
        // The parser stores integers without a minus sign as unsigned. They are compared as
        // unsigned so that 18446744073709551615 cannot wrap to -1 and pass. The lower bound is not
        // looked at here, so lo must be 0 or less and hi must not be negative.
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(hi)) return false;
            out = static_cast<int>(u);
            return true;
        }
        // What remains are negative integers and everything else; a float such as 3.0 is refused
        // even though it is whole.
        if (!v.is_number_integer()) return false;
        const auto i = v.get<std::int64_t>();
        if (i < lo || i > hi) return false;
        out = static_cast<int>(i);
        return true;
    }

    // The first number may already be written when the second one fails, so field() reads into
    // locals and copies to the node only after success.
    static bool pair(const json& v, float& a, float& b) {
        return v.is_array() && v.size() == 2 && toFloat(v[0], a) && toFloat(v[1], b);
    }

    static bool within(float v, float lo, float hi) { return v >= lo && v <= hi; }

    static bool color(const json& v, Color3B& out) {
        int c[3];
        if (!v.is_array() || v.size() != 3) return false;
        for (int i = 0; i < 3; ++i)
            if (!toInt(v[i], 0, 255, c[i])) return false;
        // The narrowing loses nothing, as toInt() has held each part to 0..255. The colour is
        // written only once all three have passed.
        out = Color3B{static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]),
                      static_cast<std::uint8_t>(c[2])};
        return true;
    }

    bool text(const json& v, const std::string& field, const std::string& path, std::string& out) {
        if (!v.is_string()) return fail(path, "'" + field + "' must be text");
        out = v.get<std::string>();
        return true;
    }

    bool flag(const json& v, const std::string& field, const std::string& path, bool& out) {
        if (!v.is_boolean()) return fail(path, "'" + field + "' must be true or false");
        out = v.get<bool>();
        return true;
    }

    bool callback(const json& v, const std::string& path, NodeDesc& d) {
        if (!v.is_object())
            return fail(path, "'callback' must be {\"type\": ..., \"name\": ...}");
        // Repeated keys are looked up for each object separately, so the check made for the node
        // does not cover the object nested in it.
        if (!checkDuplicates(v, path, "callback")) return false;
        for (const auto& item : v.items())
            if (item.key() != "type" && item.key() != "name")
                return fail(path, "unknown field '" + item.key() + "' in 'callback'");
        const auto type = v.find("type");
        const auto name = v.find("name");
        if (type == v.end() || name == v.end())
            return fail(path, "'callback' needs 'type' and 'name'");
        if (!type->is_string()) return fail(path, "callback 'type' must be text");
        const std::string& t = type->get_ref<const std::string&>();
        if (t != "Click" && t != "Touch" && t != "Event")
            return fail(path, "unknown callback type '" + t + "' (Click, Touch or Event)");
        if (!name->is_string()) return fail(path, "callback 'name' must be text");
        if (name->get_ref<const std::string&>().empty())
            return fail(path, "callback 'name' must not be empty");
        // Both members are set only after type and name have passed every test, so a node has
        // either a complete callback or none from here.
        d.callbackType = t;
        d.callbackName = name->get<std::string>();
        return true;
    }

    // Stores one value in the node. It relies on node() having checked that the field fits the
    // kind, and does not check that itself. Some branches write to d before testing the range;
    // that is harmless because parseLayout() throws the whole tree away on failure.
    bool field(const std::string& k, const json& v, const std::string& path, NodeDesc& d) {
        float a = 0, b = 0;
        int i = 0;
        if (k == "kind" || k == "name" || k == "children") return true;  // handled by node()
        if (k == "class") return text(v, k, path, d.customClass);
        if (k == "position") {
            if (!pair(v, a, b)) return fail(path, "'position' must be [x, y] numbers");
            d.position = {a, b};
        } else if (k == "anchor") {
            if (!pair(v, a, b)) return fail(path, "'anchor' must be [x, y] numbers");
            d.anchor = {a, b};
            d.hasAnchor = true;
        } else if (k == "size") {
            if (!pair(v, a, b) || !within(a, 0, LayoutLoader::kMaxExtent) || !within(b, 0, LayoutLoader::kMaxExtent))
                return fail(path, "'size' must be [width, height] numbers 0.." + show(LayoutLoader::kMaxExtent));
            d.size = {a, b};
            d.hasSize = true;
        } else if (k == "scale") {
            if (toFloat(v, a)) {
                // A single number scales both axes, so 2 becomes {2, 2}. Negative factors are
                // allowed down to -kMaxScale, so [-1, 1] is valid.
                b = a;
            } else if (!pair(v, a, b)) {
                return fail(path, "'scale' must be a number or [x, y] numbers");
            }
            const float m = LayoutLoader::kMaxScale;
            if (!within(a, -m, m) || !within(b, -m, m))
                return fail(path, "'scale' must lie within -" + show(m) + ".." + show(m));
            d.scale = {a, b};
        } else if (k == "rotation") {
            if (!toFloat(v, d.rotation)) return fail(path, "'rotation' must be a number");
        } else if (k == "visible") {
            return flag(v, k, path, d.visible);
        } else if (k == "opacity") {
            if (!toInt(v, 0, 255, i)) return fail(path, "'opacity' must be an integer 0..255");
            d.opacity = static_cast<std::uint8_t>(i);
        } else if (k == "color") {
            if (!color(v, d.color)) return fail(path, "'color' must be [r, g, b] integers 0..255");
        } else if (k == "z") {
            if (!toInt(v, INT32_MIN, INT32_MAX, d.z)) return fail(path, "'z' must be an integer");
        } else if (k == "picture") {
            return text(v, k, path, d.picture);
        } else if (k == "pressedPicture") {
            return text(v, k, path, d.pressedPicture);
        } else if (k == "flipX") {
            return flag(v, k, path, d.flipX);
        } else if (k == "flipY") {
            return flag(v, k, path, d.flipY);
        } else if (k == "text") {
            if (!text(v, k, path, d.text)) return false;
            // The limit counts bytes, not characters: an accented letter that takes two bytes in
            // UTF-8 counts twice.
            if (d.text.size() > Label::kMaxTextBytes)
                return fail(path, "'text' is longer than " + std::to_string(Label::kMaxTextBytes) + " bytes");
        } else if (k == "font") {
            return text(v, k, path, d.font);
        } else if (k == "fontSize") {
            if (!toFloat(v, d.fontSize) || !(d.fontSize > 0 && d.fontSize <= LayoutLoader::kMaxFontSize))
                return fail(path, "'fontSize' must be a number > 0 and at most " + show(LayoutLoader::kMaxFontSize));
        } else if (k == "textColor") {
            if (!color(v, d.textColor))
                return fail(path, "'textColor' must be [r, g, b] integers 0..255");
        } else if (k == "align") {
            // A value that is not text becomes an empty string, matches no name below and ends in
            // the same error as a wrong word.
            const std::string s = v.is_string() ? v.get<std::string>() : std::string();
            if (s == "left") d.align = TextAlign::Left;
            else if (s == "center") d.align = TextAlign::Center;
            else if (s == "right") d.align = TextAlign::Right;
            else return fail(path, "'align' must be \"left\", \"center\" or \"right\"");
        } else if (k == "wrapWidth") {
            if (!toFloat(v, d.wrapWidth) || !within(d.wrapWidth, 0, LayoutLoader::kMaxExtent))
                return fail(path, "'wrapWidth' must be a number 0.." + show(LayoutLoader::kMaxExtent));
        } else if (k == "outlineColor") {
            if (!color(v, d.outlineColor))
                return fail(path, "'outlineColor' must be [r, g, b] integers 0..255");
        } else if (k == "outlineWidth") {
            float w = 0;
            // Read as a float and compared with its floor, so 2 and 2.0 are both accepted and 2.5
            // is not, unlike the fields that go through toInt().
            if (!toFloat(v, w) || !within(w, 0, LayoutLoader::kMaxOutlineWidth) || w != std::floor(w))
                return fail(path, "'outlineWidth' must be an integer 0.." + show(LayoutLoader::kMaxOutlineWidth));
            d.outlineWidth = static_cast<int>(w);
        } else if (k == "file") {
            return text(v, k, path, d.particleFile);
        } else if (k == "callback") {
            return callback(v, path, d);
        }
        return true;
    }

    // parentPath is "" for the root; index is the node's place among its siblings.
    bool node(const json& v, const std::string& parentPath, std::size_t index, NodeDesc& d) {
        // The name decides the path, so it is read before anything can fail.
        const bool isObject = v.is_object();
        // For anything but an object this is the end iterator, and the isObject test keeps it from
        // being used.
        const auto name = isObject ? v.find("name") : v.end();
        if (isObject && name != v.end() && name->is_string()) d.name = name->get<std::string>();
        // The root is "/" even if it has a name. An unnamed child, or one whose name is not text,
        // goes by its index from 0, so the third child of "/mainNode" is "/mainNode/#2".
        const std::string path =
            parentPath.empty()
                ? std::string("/")
                : childPath(parentPath, d.name.empty() ? "#" + std::to_string(index) : d.name);
        if (!isObject) return fail(path, "a node must be a JSON object");
        d.path = path;
        if (!checkDuplicates(v, path)) return false;
        if (name != v.end() && !name->is_string()) return fail(path, "'name' must be text");

        // The kind is settled before the loop over the fields, because items come in key order and
        // "callback" or "anchor" would arrive ahead of "kind". Without the field, d.kind keeps its
        // initial value, which must be in the table too.
        const auto kind = v.find("kind");
        if (kind != v.end()) {
            if (!kind->is_string()) return fail(path, "'kind' must be text");
            d.kind = kind->get<std::string>();
        }
        const auto info = kindFields().find(d.kind);
        if (info == kindFields().end()) return fail(path, "unknown kind '" + d.kind + "'");

        for (const auto& item : v.items()) {
            const std::string& k = item.key();
            if (!isKnownField(k)) return fail(path, "unknown field '" + k + "'");
            if (!commonFields().count(k) && !info->second.count(k))
                return fail(path, "'" + k + "' does not apply to kind '" + d.kind + "'");
            if (!field(k, item.value(), path, d)) return false;
        }
        // Tested after the loop, when 'file' has been read if present, so a missing field and an
        // empty string are both caught.
        if (d.kind == "particles" && d.particleFile.empty())
            return fail(path, "kind 'particles' needs 'file'");

        const auto children = v.find("children");
        if (children == v.end()) return true;
        if (!children->is_array()) return fail(path, "'children' must be an array of nodes");
        // Counted before any is read, so a huge file fails at once.
        nodes_ += children->size();
        // The count starts at 1 for the root and grows over the whole tree, so a layout of exactly
        // kMaxNodes nodes still passes.
        if (nodes_ > LayoutLoader::kMaxNodes)
            return fail(path, "more than " + std::to_string(LayoutLoader::kMaxNodes) + " nodes");
        // Sized once before the loop, so no later growth moves the element that a recursive call
        // is filling. The recursion itself is bounded by the nesting limit that the builder
        // enforced.
        d.children.resize(children->size());
        for (std::size_t i = 0; i < children->size(); ++i) {
            if (!node((*children)[i], path, i, d.children[i]))
                return false;
        }
        return true;
    }

    const std::map<ObjectKey, std::string>& duplicates_;
    std::string& error_;
    std::string& errorPath_;
    std::size_t nodes_ = 1;  // the root
};

}  // namespace

bool parseLayout(const std::string& text, NodeDesc& root, std::string& errorPath,
                 std::string& problem) {
    // Tested before parsing, so an oversized text costs no DOM.
    if (text.size() > LayoutLoader::kMaxFileBytes) {
        errorPath = "/";
        problem = "too large (" + std::to_string(text.size()) + " bytes, at most " +
                  std::to_string(LayoutLoader::kMaxFileBytes) + ")";
        return false;
    }
    json doc;
    DomBuilder builder(doc);
    // The last two arguments ask for strict parsing: the whole text must be one JSON value with
    // nothing but whitespace after it, and comments count as syntax errors.
    const bool ok = json::sax_parse(text, &builder, json::input_format_t::json, true, false);
    if (!ok) {
        errorPath = "/";
        // A text that is nested too deeply may be valid JSON, so its message goes out without the
        // "not JSON" wrapping.
        problem = builder.depthExceeded() ? builder.error() : "not JSON (" + builder.error() + ")";
        return false;
    }
    // The tree is read into a local and moved to the caller only on success, which is what keeps
    // root untouched when a check fails halfway.
    NodeDesc parsed;
    // The reader refers to the builder's map, whose keys are addresses inside doc, so both must
    // outlive it and doc must not be copied or changed in between.
    Reader reader(builder.duplicates(), problem, errorPath);
    if (!reader.document(doc, parsed)) return false;
    root = std::move(parsed);
    return true;
}

}  // namespace vq::detail
