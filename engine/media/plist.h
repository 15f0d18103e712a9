#pragma once
// A small reader for XML property lists (sprite-sheet indexes and particle emitter files).
#include <string>
#include <utility>
#include <vector>

namespace engine {

struct PlistValue {
    enum class Type { None, String, Number, Bool, Dict, Array };
    // Declared: clang with this standard library cannot otherwise make pairs of it inside dict.
    PlistValue() noexcept {}
    Type type = Type::None;
    std::string text;  // strings, and the literal text of numbers
    double number = 0;
    bool boolean = false;
    std::vector<std::pair<std::string, PlistValue>> dict;  // in file order
    std::vector<PlistValue> array;

    // The value under a key of a dictionary, or null.
    const PlistValue* get(const std::string& key) const;
    // Typed look-ups with a default. Numbers written as strings read as numbers, and
    // numbers read as booleans when not zero (tools write both forms).
    double num(const std::string& key, double def = 0) const;
    std::string str(const std::string& key, const std::string& def = "") const;
    bool flag(const std::string& key, bool def = false) const;
};

// Parses the text of an XML property list into its root value; false with a reason on bad input.
bool parsePlist(const std::string& xml, PlistValue& root, std::string& error);

// Reads a file found through Files (a name or full path); false with a log line on failure.
bool readPlistFile(const std::string& path, PlistValue& root);

}  // namespace engine
