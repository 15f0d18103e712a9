#pragma once
// The trace: an in-memory journal of every observable effect with the game time it happened at.
// Tests and the automation driver check behaviour through it; --trace writes it as JSON Lines.
#include <jansson.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace engine {

struct TraceEvent {
    double t = 0;
    std::string ev;
    json_t* fields = nullptr;  // owned; an object

    // The field as text: strings as they are, other values as compact JSON ("true", "3", "0.5").
    std::string field(const char* key) const;
    bool has(const char* key) const;
    bool matches(const std::string& key, const std::string& valueText) const;
    std::string toJson() const;  // {"t":..,"ev":..,fields...}
};

// A JSON string of any text: bytes that are not valid UTF-8 become '?'.
json_t* jsonText(const std::string& s);

class Trace {
public:
    static Trace& get();
    ~Trace();

    // Records an event; takes ownership of fields (an object, may be null).
    void record(const char* ev, json_t* fields);
    // Convenience: record("setting", {{"key", json_string(k)}, {"value", json_true()}}).
    void record(const char* ev, std::initializer_list<std::pair<const char*, json_t*>> fields);

    size_t size() const { return events_.size(); }
    const TraceEvent& at(size_t i) const { return events_[i]; }
    const std::vector<TraceEvent>& events() const { return events_; }
    // Events of a kind whose fields match every (key, value text) pair, from index `from` on.
    std::vector<const TraceEvent*> find(const std::string& ev,
                                        const std::vector<std::pair<std::string, std::string>>& match = {},
                                        size_t from = 0) const;
    size_t count(const std::string& ev, const std::vector<std::pair<std::string, std::string>>& match = {},
                 size_t from = 0) const {
        return find(ev, match, from).size();
    }
    const TraceEvent* last(const std::string& ev) const;
    void clear();

    // Streams every event from now on to the file as JSON Lines (and writes those recorded so far).
    bool openOutput(const std::string& path);
    void closeOutput();
    // Game time source (the stage's clock).
    void setClock(std::function<double()> clock) { clock_ = std::move(clock); }

private:
    std::vector<TraceEvent> events_;
    std::FILE* out_ = nullptr;
    std::function<double()> clock_;
};

}  // namespace engine
