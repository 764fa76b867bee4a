#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace nubex::workspace::github_page {

// Runs the page's settings-database writes off the UI thread, one at a time and in the order
// they were asked for. The jobs outlive the page: a write asked for just before the page (or
// the program) goes away still runs, and the pool is drained before the program ends.
class SerialWriter {
public:
    using Job = std::function<void()>;

    SerialWriter();
    void enqueue(Job job);
    // Writes the newest of a series of states (the saved tabs): a write not yet started is
    // brought up to date instead of queueing another one.
    void enqueue_latest(std::shared_ptr<Job> latest);

private:
    struct Shared {
        std::mutex mutex;
        std::deque<Job> queue;
        std::shared_ptr<Job> latest;
        bool latest_queued = false;
        bool draining = false;
    };
    static void drain(const std::shared_ptr<Shared>& shared);
    void start_if_idle(std::unique_lock<std::mutex>& lock);

    std::shared_ptr<Shared> shared_;
};

} // namespace nubex::workspace::github_page
