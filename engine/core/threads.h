#pragma once
// Work shared out over threads: the calling thread and up to a number of helpers each run the same
// work function (which takes its share from a counter of its own) and the call returns when all are
// done.
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

namespace engine {

// Runs work on this thread and on up to `helpers` more, then waits for them. A thread that cannot
// be had leaves its share to the threads that run.
inline void runOnThreads(const std::function<void()>& work, size_t helpers) {
    std::vector<std::thread> started;
    for (size_t i = 0; i < helpers; ++i) {
        try {
            started.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no thread to be had: the others do the rest
        }
    }
    work();
    for (std::thread& t : started) t.join();
}

}  // namespace engine
