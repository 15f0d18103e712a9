#pragma once
// The trace: a journal of every observable effect with the game time it happened at. Tests and
// the automation driver check behaviour through it; --trace writes it as JSON Lines.
//
// Events are numbered from 0 in the order recorded; size() is the number recorded so far. What is
// held in memory is up to its readers: by default everything (tests read the whole run), while the
// game binary holds only what its driver can still ask for (keepFrom), or nothing (keepNone) when
// nobody asks. Events no longer held are still written to the trace file when there is one.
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

// A JSON string of any text: a byte that is not part of valid UTF-8 is written as the four
// characters \xNN (its value in hex), so nothing of the text is lost.
json_t* jsonText(const std::string& s);

class Trace {
public:
    static Trace& get();
    ~Trace();

    // Records an event; takes ownership of fields (an object, may be null).
    void record(const char* ev, json_t* fields);
    // Convenience: record("setting", {{"key", json_string(k)}, {"value", json_true()}}).
    void record(const char* ev, std::initializer_list<std::pair<const char*, json_t*>> fields);

    // Events recorded since the start (held or not).
    size_t size() const { return first_ + events_.size(); }
    // The number of the first event still held.
    size_t firstHeld() const { return first_; }
    // Event number i; it must still be held (firstHeld() <= i < size()).
    const TraceEvent& at(size_t i) const { return events_[i - first_]; }
    const std::vector<TraceEvent>& events() const { return events_; }  // the held events, in order
    // Events of a kind whose fields match every (key, value text) pair, from number `from` on
    // (among those held).
    std::vector<const TraceEvent*> find(const std::string& ev,
                                        const std::vector<std::pair<std::string, std::string>>& match = {},
                                        size_t from = 0) const;
    size_t count(const std::string& ev, const std::vector<std::pair<std::string, std::string>>& match = {},
                 size_t from = 0) const {
        return find(ev, match, from).size();
    }
    const TraceEvent* last(const std::string& ev) const;
    void clear();

    // Holds events from number `from` on and drops those before it (a reader's promise that it
    // will not ask for them again); later events are held.
    void keepFrom(size_t from);
    // Holds no events from now on: they are only counted and written to the trace file.
    void keepNone();
    // Holds every event from now on (the default, and what clear() restores).
    void keepAll();

    // Streams every event from now on to the file as JSON Lines (and writes those held so far).
    // A file that cannot be opened or written (a full disk) is said once on stderr, with the
    // system's reason; from then on outputFailed() tells that the file lacks events.
    bool openOutput(const std::string& path);
    void closeOutput();
    bool outputFailed() const { return outputFailed_; }
    // Game time source (the stage's clock).
    void setClock(std::function<double()> clock) { clock_ = std::move(clock); }
    // A reader that sees each event the moment it is recorded, held or not (a content check that
    // looks at the screen when something happens, the monkey's figures); one at a time, kept through
    // clear(), null removes it.
    void setWatcher(std::function<void(const TraceEvent&)> watcher) { watcher_ = std::move(watcher); }

private:
    void dropBefore(size_t from);

    std::vector<TraceEvent> events_;  // held events, contiguous (readers take their distances)
    size_t first_ = 0;                // the number of events_.front()
    bool holding_ = true;
    void writeLine(const std::string& line);
    void outputFailure(int err);

    std::FILE* out_ = nullptr;
    std::string outPath_;
    bool outputFailed_ = false;
    std::function<double()> clock_;
    std::function<void(const TraceEvent&)> watcher_;
};

}  // namespace engine
