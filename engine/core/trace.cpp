/*
 * Builds events, holds them in memory and writes them out. record() stamps an event with the
 * clock's time, writes it to the file if one is open, shows it to the watcher, then either holds
 * it or only counts it. An event's number is its index in events_ plus first_, so dropping events
 * from the front leaves the numbers of the rest unchanged.
 */
#include "engine/core/trace.h"

#include <algorithm>
#include <cmath>

namespace engine {

json_t* jsonText(const std::string& s) {
    if (json_t* j = json_stringn(s.data(), s.size())) return j;
    // Not valid UTF-8: keep the ASCII, replace the rest.
    std::string clean = s;
    for (char& c : clean)
        if (static_cast<unsigned char>(c) >= 0x80 || c == 0) c = '?';
    return json_stringn(clean.data(), clean.size());
}

// A missing key gives the same empty text as an empty string; has() tells them apart.
std::string TraceEvent::field(const char* key) const {
    json_t* v = fields ? json_object_get(fields, key) : nullptr;
    if (!v) return "";
    if (json_is_string(v)) return json_string_value(v);
    char* s = json_dumps(v, JSON_COMPACT | JSON_ENCODE_ANY);
    std::string out = s ? s : "";
    free(s);
    return out;
}

bool TraceEvent::has(const char* key) const {
    return fields && json_object_get(fields, key);
}

bool TraceEvent::matches(const std::string& key, const std::string& valueText) const {
    json_t* v = fields ? json_object_get(fields, key.c_str()) : nullptr;
    if (!v) return false;
    if (json_is_number(v)) {
        // Numbers compare by value, so "1" matches 1.0 and "0.5" matches 0.5.
        char* end = nullptr;
        double want = std::strtod(valueText.c_str(), &end);
        if (end && *end == 0 && !valueText.empty()) return std::fabs(json_number_value(v) - want) < 1e-6;
    }
    return field(key.c_str()) == valueText;
}

std::string TraceEvent::toJson() const {
    json_t* o = json_object();
    // Rounded to four decimals: 1.23456 is written as 1.2346.
    json_object_set_new(o, "t", json_real(std::round(t * 1e4) / 1e4));
    json_object_set_new(o, "ev", json_string(ev.c_str()));
    if (fields) json_object_update(o, fields);
    char* s = json_dumps(o, JSON_COMPACT | JSON_PRESERVE_ORDER | JSON_REAL_PRECISION(10));
    std::string out = s ? s : "{}";
    free(s);
    json_decref(o);
    return out;
}

Trace& Trace::get() {
    static Trace t;
    return t;
}

Trace::~Trace() {
    closeOutput();
    clear();
}

void Trace::record(const char* ev, json_t* fields) {
    TraceEvent e;
    e.t = clock_ ? clock_() : 0.0;
    e.ev = ev;
    e.fields = fields ? fields : json_object();
    if (out_) {
        std::string line = e.toJson();
        std::fputs(line.c_str(), out_);
        std::fputc('\n', out_);
    }
    // Runs before the event is held. When events are not held the fields are released right after,
    // so the watcher must not keep them.
    if (watcher_) watcher_(e);
    if (holding_) {
        events_.push_back(e);
    } else {
        json_decref(e.fields);
        // events_ is empty here, as keepNone() dropped what it held, so raising first_ alone keeps
        // size() right.
        ++first_;
    }
}

void Trace::record(const char* ev, std::initializer_list<std::pair<const char*, json_t*>> fields) {
    json_t* o = json_object();
    for (auto& [k, v] : fields) {
        // Jansson refuses a null value, so such a key is stored as JSON null to stay in the event.
        if (v)
            json_object_set_new(o, k, v);
        else
            json_object_set_new(o, k, json_null());
    }
    record(ev, o);
}

std::vector<const TraceEvent*> Trace::find(const std::string& ev,
                                           const std::vector<std::pair<std::string, std::string>>& match,
                                           size_t from) const {
    std::vector<const TraceEvent*> out;
    // Turns an event number into an index: with first_ at 100, from 103 starts at index 3 and from
    // 40 at 0. The pointers returned are good until events_ next changes.
    for (size_t i = from > first_ ? from - first_ : 0; i < events_.size(); ++i) {
        const TraceEvent& e = events_[i];
        if (e.ev != ev) continue;
        bool ok = true;
        for (auto& [k, v] : match) ok = ok && e.matches(k, v);
        if (ok) out.push_back(&e);
    }
    return out;
}

const TraceEvent* Trace::last(const std::string& ev) const {
    for (size_t i = events_.size(); i-- > 0;)
        if (events_[i].ev == ev) return &events_[i];
    return nullptr;
}

void Trace::clear() {
    for (auto& e : events_) json_decref(e.fields);
    events_.clear();
    first_ = 0;
    holding_ = true;
}

void Trace::dropBefore(size_t from) {
    // With first_ at 10 and 5 events held, from 100 drops just those 5 and first_ becomes 15, so
    // size() is unchanged.
    size_t n = from > first_ ? std::min(from - first_, events_.size()) : 0;
    for (size_t i = 0; i < n; ++i) json_decref(events_[i].fields);
    events_.erase(events_.begin(), events_.begin() + long(n));
    first_ += n;
}

void Trace::keepFrom(size_t from) {
    dropBefore(from);
    holding_ = true;
}

void Trace::keepNone() {
    dropBefore(size());
    holding_ = false;
}

void Trace::keepAll() {
    holding_ = true;
}

bool Trace::openOutput(const std::string& path) {
    closeOutput();
    out_ = std::fopen(path.c_str(), "w");
    if (!out_) return false;
    // Line buffering hands each event to the system as its line ends, so finished lines outlive a
    // crash of the process.
    std::setvbuf(out_, nullptr, _IOLBF, 0);
    for (auto& e : events_) {
        std::fputs(e.toJson().c_str(), out_);
        std::fputc('\n', out_);
    }
    return true;
}

void Trace::closeOutput() {
    if (out_) std::fclose(out_);
    out_ = nullptr;
}

}  // namespace engine
