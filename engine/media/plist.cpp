/*
 * Turns property-list XML into a tree of PlistValue nodes and answers typed look-ups on it. A
 * recursive-descent parser walks the text with a single offset, and each step that succeeds leaves
 * that offset just past what it consumed. Failures travel back as false, with the first message
 * kept in the parser. Look-ups never fail: a missing key or an unsuitable type yields null or the
 * caller's default.
 */
#include "engine/media/plist.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/files.h"
#include "engine/core/log.h"

namespace engine {

// Linear search in document order, so with duplicate keys the first one wins. The pointer is into
// this node's own entries and lasts only while they stay unchanged.
const PlistValue* PlistValue::get(const std::string& key) const {
    for (auto& [k, v] : dict)
        if (k == key) return &v;
    return nullptr;
}

double PlistValue::num(const std::string& key, double def) const {
    const PlistValue* v = get(key);
    if (!v) return def;
    switch (v->type) {
        case Type::Number:
            return v->number;
        case Type::Bool:
            return v->boolean ? 1 : 0;
        case Type::String: {
            char* end = nullptr;
            double d = std::strtod(v->text.c_str(), &end);
            // Text without a leading number gives the default; trailing text is ignored, so "12px"
            // gives 12 and "abc" gives def.
            return end != v->text.c_str() ? d : def;
        }
        default:
            return def;
    }
}

// A number comes back as it was written in the file, so "1.50" stays "1.50". Booleans and
// containers give the default.
std::string PlistValue::str(const std::string& key, const std::string& def) const {
    const PlistValue* v = get(key);
    return v && (v->type == Type::String || v->type == Type::Number) ? v->text : def;
}

bool PlistValue::flag(const std::string& key, bool def) const {
    const PlistValue* v = get(key);
    if (!v) return def;
    if (v->type == Type::Bool) return v->boolean;
    if (v->type == Type::Number) return v->number != 0;
    // Other strings count by their leading number: "1" is true, while "0" and "no" are false
    // rather than def.
    if (v->type == Type::String)
        return v->text == "true" || v->text == "YES" || std::atof(v->text.c_str()) != 0;
    return def;
}

namespace {

// Holds a reference to the text, which must outlive the parser. The offset i never passes the end
// of the text, which startsWith relies on.
struct Parser {
    const std::string& s;
    size_t i = 0;
    std::string err;

    // Always returns false so that callers can return it directly. The first message wins, since
    // outer levels may fail again while unwinding.
    bool fail(const std::string& why) {
        if (err.empty()) err = why + " at offset " + std::to_string(i);
        return false;
    }
    bool startsWith(const char* t) const { return s.compare(i, std::strlen(t), t) == 0; }
    bool skipPast(const char* t) {
        size_t p = s.find(t, i);
        if (p == std::string::npos) return fail(std::string("missing ") + t);
        i = p + std::strlen(t);
        return true;
    }
    // Whitespace, comments, the XML declaration and the doctype.
    bool skipMisc() {
        for (;;) {
            while (i < s.size() && std::strchr(" \t\r\n", s[i])) ++i;
            // The comment test must come before the plain "<!" one: a comment may contain '>',
            // which would end it too early.
            if (startsWith("<?")) {
                if (!skipPast("?>")) return false;
            } else if (startsWith("<!--")) {
                if (!skipPast("-->")) return false;
            } else if (startsWith("<!")) {
                if (!skipPast(">")) return false;
            } else {
                return true;
            }
        }
    }
    // Reads "<name ...>" or "<name .../>"; closing tags come back with a leading '/'.
    bool readTag(std::string& name, bool& selfClosing) {
        if (!skipMisc()) return false;
        if (i >= s.size() || s[i] != '<') return fail("expected a tag");
        size_t end = s.find('>', i);
        if (end == std::string::npos) return fail("unterminated tag");
        std::string inner = s.substr(i + 1, end - i - 1);
        i = end + 1;
        // For "<string/>" the inner text is "string/": the slash is dropped here and the name is
        // cut at the first blank, which discards any attributes.
        selfClosing = !inner.empty() && inner.back() == '/';
        if (selfClosing) inner.pop_back();
        size_t sp = inner.find_first_of(" \t\r\n");
        name = inner.substr(0, sp);
        return !name.empty() || fail("empty tag");
    }
    // A single pass, so decoded text is not decoded again: "&amp;lt;" becomes "&lt;". An unknown
    // entity, or an ampersand with no semicolon after it, is kept as written.
    static void decodeEntities(std::string& t) {
        std::string out;
        out.reserve(t.size());
        for (size_t k = 0; k < t.size(); ++k) {
            if (t[k] != '&') {
                out += t[k];
                continue;
            }
            size_t semi = t.find(';', k);
            if (semi == std::string::npos) {
                out += t[k];
                continue;
            }
            std::string e = t.substr(k + 1, semi - k - 1);
            if (e == "lt")
                out += '<';
            else if (e == "gt")
                out += '>';
            else if (e == "amp")
                out += '&';
            else if (e == "quot")
                out += '"';
            else if (e == "apos")
                out += '\'';
            else if (!e.empty() && e[0] == '#') {
                unsigned long cp = e.size() > 1 && (e[1] == 'x' || e[1] == 'X')
                                       ? std::strtoul(e.c_str() + 2, nullptr, 16)
                                       : std::strtoul(e.c_str() + 1, nullptr, 10);
                // The code point is written as UTF-8: &#233; (0xE9) takes the two-byte branch and
                // becomes C3 A9.
                if (cp < 0x80) {
                    out += char(cp);
                } else if (cp < 0x800) {
                    out += char(0xC0 | (cp >> 6));
                    out += char(0x80 | (cp & 0x3F));
                } else if (cp < 0x10000) {
                    out += char(0xE0 | (cp >> 12));
                    out += char(0x80 | ((cp >> 6) & 0x3F));
                    out += char(0x80 | (cp & 0x3F));
                } else {
                    out += char(0xF0 | (cp >> 18));
                    out += char(0x80 | ((cp >> 12) & 0x3F));
                    out += char(0x80 | ((cp >> 6) & 0x3F));
                    out += char(0x80 | (cp & 0x3F));
                }
            } else {
                out += t.substr(k, semi - k + 1);
            }
            k = semi;
        }
        t = std::move(out);
    }
    // The text up to the closing tag of `name`.
    bool readText(const std::string& name, std::string& text) {
        std::string close = "</" + name + ">";
        size_t p = s.find(close, i);
        if (p == std::string::npos) return fail("missing " + close);
        text = s.substr(i, p - i);
        i = p + close.size();
        // Decoded only after the closing tag is found, so an escaped "&lt;/string&gt;" inside the
        // text cannot end it. Blanks are kept.
        decodeEntities(text);
        return true;
    }
    // False has two meanings: with err empty, something else comes next and is not consumed; with
    // err set, the input is malformed. Loops must therefore check err before reading on.
    bool closes(const std::string& name) {
        if (!skipMisc()) return false;
        std::string close = "</" + name;
        if (!startsWith(close.c_str())) return false;
        return skipPast(">");
    }
    bool value(PlistValue& v, int depth) {
        // Bounds the recursion, and so the stack, on deeply nested input; the root is at depth 0.
        if (depth > 64) return fail("nested too deeply");
        std::string name;
        bool selfClosing = false;
        if (!readTag(name, selfClosing)) return false;
        if (name == "dict") {
            v.type = PlistValue::Type::Dict;
            if (selfClosing) return true;
            while (!closes("dict")) {
                if (!err.empty()) return false;
                std::string k, key;
                bool sc = false;
                if (!readTag(k, sc)) return false;
                // A wrong closing tag also ends here, as readTag returns it with its slash, such
                // as "/array".
                if (k != "key") return fail("expected <key>, found <" + k + ">");
                if (!sc && !readText("key", key)) return false;
                PlistValue item;
                if (!value(item, depth + 1)) return false;
                v.dict.emplace_back(std::move(key), std::move(item));
            }
            return err.empty();
        }
        if (name == "array") {
            v.type = PlistValue::Type::Array;
            if (selfClosing) return true;
            while (!closes("array")) {
                if (!err.empty()) return false;
                v.array.emplace_back();
                // Parsed in place; a failure leaves a partial element, which parsePlist discards
                // with the whole tree.
                if (!value(v.array.back(), depth + 1)) return false;
            }
            return err.empty();
        }
        if (name == "true" || name == "false") {
            v.type = PlistValue::Type::Bool;
            v.boolean = name == "true";
            std::string ignored;
            return selfClosing || readText(name, ignored);
        }
        if (name == "string" || name == "integer" || name == "real" || name == "date" || name == "data") {
            // Dates and data stay plain text; data is not decoded. An empty string element is
            // valid, but an empty number fails below.
            if (!selfClosing && !readText(name, v.text)) return false;
            if (name == "integer" || name == "real") {
                char* end = nullptr;
                v.number = std::strtod(v.text.c_str(), &end);
                if (end == v.text.c_str()) return fail("bad number '" + v.text + "'");
                v.type = PlistValue::Type::Number;
            } else {
                v.type = PlistValue::Type::String;
            }
            return true;
        }
        return fail("unknown element <" + name + ">");
    }
};

}  // namespace

// Accepts a value with or without the plist wrapper, and does not look at what follows it. On
// failure root is reset to an empty value; on success error is left untouched.
bool parsePlist(const std::string& xml, PlistValue& root, std::string& error) {
    Parser p{xml, 0, {}};
    root = PlistValue{};
    bool ok = p.skipMisc();
    if (ok && p.startsWith("<plist")) {
        std::string name;
        bool sc = false;
        ok = p.readTag(name, sc) && !sc && p.value(root, 0) &&
             (p.closes("plist") || p.fail("missing </plist>"));
    } else if (ok) {
        ok = p.value(root, 0);
    }
    if (!ok) {
        error = p.err.empty() ? "not a property list" : p.err;
        root = PlistValue{};
    }
    return ok;
}

// A failed read leaves root as it was, whereas a failed parse resets it. Both are logged.
bool readPlistFile(const std::string& path, PlistValue& root) {
    std::string text, error;
    if (!Files::instance()->readText(path, text, kMaxPropertyList, &error)) {
        log("plist: cannot read %s (%s)", path.c_str(), error.c_str());
        return false;
    }
    if (!parsePlist(text, root, error)) {
        log("plist: %s is not a property list (%s)", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

}  // namespace engine
