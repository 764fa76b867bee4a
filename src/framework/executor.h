#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QObject;
class QThreadPool;

namespace nubex::fw {

// Where work runs. The UI thread's work runs only while its `context` object is alive (null:
// no owner). The production executor uses the Qt event loop, a thread pool and QTimer; tests
// use `ManualExecutor`, which runs nothing until drained and has a fake clock.
class Executor {
public:
    using Clock = std::chrono::steady_clock;
    using Job = std::move_only_function<void()>;

    virtual ~Executor() = default;

    // On the UI thread, after the current update (the event handler now running) has
    // finished. The production executor accepts this from any thread, but only with no
    // context there: another thread cannot know whether a UI object is still alive.
    virtual void post(QObject* context, Job job) = 0;
    // On the UI thread at the next frame, after the updates already queued and their repaints.
    virtual void post_next_frame(QObject* context, Job job) = 0;
    // On the UI thread once `delay` has passed.
    virtual void post_delayed(Clock::duration delay, QObject* context, Job job) = 0;
    // On the pool for blocking work (Git, HTTP); a job may block for tens of seconds.
    virtual void run_blocking(Job job) = 0;

    virtual Clock::time_point now() const = 0;
};

// The executor that `spawn_blocking`, timers and models use: the installed one, else the
// process-wide production executor.
Executor& executor();

// Installs `executor` for the lifetime of this guard (tests), restoring the previous one.
class ScopedExecutor {
public:
    explicit ScopedExecutor(Executor& executor);
    ~ScopedExecutor();
    ScopedExecutor(const ScopedExecutor&) = delete;
    ScopedExecutor& operator=(const ScopedExecutor&) = delete;

private:
    Executor* previous_;
};

// The Qt event loop plus a thread pool big enough that blocking calls of up to 30 s (network
// timeouts) do not starve other work.
class QtExecutor final : public Executor {
public:
    QtExecutor();
    ~QtExecutor() override;

    void post(QObject* context, Job job) override;
    void post_next_frame(QObject* context, Job job) override;
    void post_delayed(Clock::duration delay, QObject* context, Job job) override;
    void run_blocking(Job job) override;
    Clock::time_point now() const override;

    // Waits until the pool has no running jobs (used at shutdown and in tests).
    void wait_for_blocking_jobs();

private:
    std::unique_ptr<QThreadPool> pool_;
};

// Runs nothing until told to: `run_until_idle` drains queued UI work and blocking jobs (on the
// calling thread, in order), and `advance` moves the fake clock and fires due timers. Single
// threaded: everything, blocking jobs included, runs on the test's thread.
class ManualExecutor final : public Executor {
public:
    ManualExecutor();
    ~ManualExecutor() override;

    void post(QObject* context, Job job) override;
    void post_next_frame(QObject* context, Job job) override;
    void post_delayed(Clock::duration delay, QObject* context, Job job) override;
    void run_blocking(Job job) override;
    Clock::time_point now() const override;

    // Runs queued work until nothing is ready: updates first, then blocking jobs, then frames.
    // Returns the number of jobs run.
    std::size_t run_until_idle();
    // Runs only the jobs queued for the UI thread before this call (one turn of the loop).
    std::size_t run_one_turn();
    // Runs the queued updates and one frame, leaving the blocking jobs queued: the UI thread
    // goes on while the pool is still busy.
    std::size_t run_frame();
    // Runs only the queued blocking jobs: their results are then queued for the UI thread.
    std::size_t run_blocking_jobs();
    // Moves the clock forward, firing due timers in time order, and drains after each.
    void advance(Clock::duration by);

    std::size_t pending() const;
    std::size_t pending_blocking() const { return blocking_.size(); }

private:
    struct Entry;
    struct Timer;
    bool run_entry(Entry& entry);

    std::deque<std::shared_ptr<Entry>> updates_;
    std::deque<std::shared_ptr<Entry>> frames_;
    std::deque<Job> blocking_;
    std::vector<std::shared_ptr<Timer>> timers_;
    Clock::time_point now_;
    std::uint64_t timer_sequence_ = 0;
};

} // namespace nubex::fw
