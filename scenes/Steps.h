#pragma once
// A story's steps and their delays as one action sequence on the story's layer, so that a scene's
// source reads like its story, step by step, with the numbers of its timing:
//
//   Steps(this).after(1.6, [this] { ... }).after(4.3, [this] { ... }).run();
//
// Each row runs the given time after the row before it. The rows run on the screen's layer (a
// Steps takes nothing else), so stopping the layer's actions cancels every row still pending. A row that goes
// on "independently" or "in a separate sequence" is a Steps of its own, started from inside a row.
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/action.h"
#include "engine/core/node.h"
#include "services/Animations.h"

class Steps {
public:
    explicit Steps(Animations* screen) : runner_(screen) {}

    // After `seconds`, counted from the row before, do fn. A wait of 0 s goes on in the next frame.
    Steps& after(double seconds, std::function<void()> fn) { return wait(seconds).then(std::move(fn)); }
    // Right after the row before, in the same frame.
    Steps& then(std::function<void()> fn) { return add(engine::Call::create(std::move(fn))); }
    Steps& wait(double seconds) { return add(engine::Wait::create(seconds)); }
    // Alongside the row before (in its frame), `seconds` later, do fn, without holding up the rows
    // after it: a line said a little after an animation starts.
    Steps& alongside(double seconds, std::function<void()> fn) {
        return alongside(Steps(runner_).after(seconds, std::move(fn)));
    }
    // Alongside the row before, these rows as a sequence of their own.
    Steps& alongside(Steps rows) {
        return then([rows = std::move(rows)]() mutable { rows.run(); });
    }
    // A parent's visit, two rows: `seconds` after the row before, the parent walks to `in` in 0.8 s
    // and `says` runs (when given); 3 s later the parent walks to `out` in 0.8 s.
    Steps& visit(double seconds, engine::Node* parent, engine::Vec2 in, engine::Vec2 out,
                 std::function<void()> says = {}) {
        return after(seconds,
                     [parent, in, says = std::move(says)] {
                         parent->runAction(engine::MoveTo::create(0.8, in));
                         if (says) says();
                     })
            .after(3, [parent, out] { parent->runAction(engine::MoveTo::create(0.8, out)); });
    }
    // Any other timed action of the runner (a move, a spawn) as a row of its own.
    Steps& add(engine::FiniteAction* action) {
        rows_.emplace_back(action);
        return *this;
    }

    // Starts the rows once, as one sequence on the runner. Nothing runs when there are no rows.
    engine::Action* run() { return start(false); }
    // Starts the rows over and over without end (the ambience loop).
    engine::Action* forever() { return start(true); }

private:
    engine::Action* start(bool repeat) {
        if (rows_.empty() || !runner_) return nullptr;
        std::vector<engine::FiniteAction*> rows;
        for (auto& r : rows_) rows.push_back(r.get());
        engine::Sequence* seq = engine::Sequence::create(rows);
        rows_.clear();
        return runner_->runAction(repeat ? static_cast<engine::Action*>(engine::Forever::create(seq)) : seq);
    }

    Animations* runner_;
    std::vector<engine::RefPtr<engine::FiniteAction>> rows_;
};
