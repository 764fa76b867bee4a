/*
 * Sends jobs to the place where they may run and ties UI jobs to the life of their context object.
 * Callers fetch the current executor through `executor()`, which a guard can swap through one
 * shared atomic pointer. The Qt version turns each UI job into a queued call on its owner and
 * hands blocking jobs to a pool. The manual version only files jobs in queues, and the draining
 * methods take them out in a fixed order against a clock that moves only in `advance`.
 */
#include "framework/executor.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QRunnable>
#include <QThreadPool>
#include <QTimer>

namespace nubex::fw {
namespace {

std::atomic<Executor*> installed{nullptr};

// Qt's functor-taking APIs want copyable callables; a job may own move-only values.
auto shareable(Executor::Job job) {
    // Every copy of the returned lambda points at the same job, so copying it never copies what
    // the job owns.
    return [shared = std::make_shared<Executor::Job>(std::move(job))] { (*shared)(); };
}

QObject* owner_or_app(QObject* context) {
    return context ? context : QCoreApplication::instance();
}

} // namespace

// The production executor is built on the first call that finds nothing installed.
Executor& executor() {
    if (Executor* e = installed.load(std::memory_order_acquire)) return *e;
    static QtExecutor production;
    return production;
}

// The exchange yields the executor to restore, so nested guards must end in reverse order. The
// guard does not own `executor`, which must outlive it.
ScopedExecutor::ScopedExecutor(Executor& executor)
    : previous_(installed.exchange(&executor, std::memory_order_acq_rel)) {}

ScopedExecutor::~ScopedExecutor() { installed.store(previous_, std::memory_order_release); }

QtExecutor::QtExecutor() : pool_(std::make_unique<QThreadPool>()) {
    // Git and HTTP calls block their thread, some for up to 30 s; the pool grows far beyond the
    // core count so that slow calls do not hold up quick ones, and idle threads expire.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // With 4 cores, 32 is below the floor and the limit is 64; with 16 cores it is 128.
    pool_->setMaxThreadCount(std::max(64, cores * 8));
    pool_->setExpiryTimeout(60'000);
}

QtExecutor::~QtExecutor() { pool_->waitForDone(); }

void QtExecutor::post(QObject* context, Job job) {
    QObject* owner = owner_or_app(context);
    if (!owner) return;
    // Queued even when called on the owner's own thread, so the job never runs inside the caller.
    // Qt drops the call if the owner is destroyed first.
    QMetaObject::invokeMethod(owner, shareable(std::move(job)), Qt::QueuedConnection);
}

// Takes two steps: the queued call lines up behind events already posted, and only then does the
// timer start, on the owner's thread.
void QtExecutor::post_next_frame(QObject* context, Job job) {
    QObject* owner = owner_or_app(context);
    if (!owner) return;
    // Posted events (updates, repaint requests) are handled before zero-time timers fire.
    QMetaObject::invokeMethod(
        owner,
        [owner, job = shareable(std::move(job))] { QTimer::singleShot(0, owner, job); },
        Qt::QueuedConnection);
}

void QtExecutor::post_delayed(Clock::duration delay, QObject* context, Job job) {
    QObject* owner = owner_or_app(context);
    if (!owner) return;
    // Rounds up so that a job does not run early: 1.2 ms becomes 2 ms, not 1.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(delay);
    QMetaObject::invokeMethod(
        owner,
        [owner, ms, job = shareable(std::move(job))] { QTimer::singleShot(ms, owner, job); },
        Qt::QueuedConnection);
}

void QtExecutor::run_blocking(Job job) {
    pool_->start(shareable(std::move(job)));
}

Executor::Clock::time_point QtExecutor::now() const { return Clock::now(); }

void QtExecutor::wait_for_blocking_jobs() { pool_->waitForDone(); }

struct ManualExecutor::Entry {
    // Tells a job posted without a context from one whose context has died, since `context` is
    // null in both cases.
    bool has_context = false;
    QPointer<QObject> context;
    Job job;
};

struct ManualExecutor::Timer {
    Clock::time_point due;
    // Breaks ties, so timers due at the same moment fire in the order they were posted.
    std::uint64_t sequence = 0;
    std::shared_ptr<Entry> entry;
};

ManualExecutor::ManualExecutor() : now_(Clock::time_point{} + std::chrono::hours(1)) {}

ManualExecutor::~ManualExecutor() = default;

void ManualExecutor::post(QObject* context, Job job) {
    auto e = std::make_shared<Entry>();
    e->has_context = context != nullptr;
    e->context = context;
    e->job = std::move(job);
    updates_.push_back(std::move(e));
}

void ManualExecutor::post_next_frame(QObject* context, Job job) {
    auto e = std::make_shared<Entry>();
    e->has_context = context != nullptr;
    e->context = context;
    e->job = std::move(job);
    frames_.push_back(std::move(e));
}

void ManualExecutor::post_delayed(Clock::duration delay, QObject* context, Job job) {
    auto e = std::make_shared<Entry>();
    e->has_context = context != nullptr;
    e->context = context;
    e->job = std::move(job);
    auto t = std::make_shared<Timer>();
    // A negative delay counts as zero. Even then the job waits for `advance`, because the other
    // draining methods do not look at timers.
    t->due = now_ + std::max(delay, Clock::duration::zero());
    t->sequence = timer_sequence_++;
    t->entry = std::move(e);
    timers_.push_back(std::move(t));
}

void ManualExecutor::run_blocking(Job job) { blocking_.push_back(std::move(job)); }

Executor::Clock::time_point ManualExecutor::now() const { return now_; }

// A job whose context has died is dropped and does not count as run.
bool ManualExecutor::run_entry(Entry& entry) {
    if (entry.has_context && !entry.context) return false;
    entry.job();
    return true;
}

std::size_t ManualExecutor::run_one_turn() {
    std::size_t ran = 0;
    // Taking the whole queue first leaves updates posted by these jobs for the next turn.
    auto batch = std::move(updates_);
    updates_.clear();
    for (auto& e : batch) {
        if (run_entry(*e)) ++ran;
    }
    return ran;
}

std::size_t ManualExecutor::run_frame() {
    std::size_t ran = run_one_turn();
    auto batch = std::move(frames_);
    frames_.clear();
    for (auto& e : batch) {
        if (run_entry(*e)) ++ran;
    }
    // This second turn runs the updates that the first turn and the frame jobs have posted.
    return ran + run_one_turn();
}

std::size_t ManualExecutor::run_blocking_jobs() {
    std::size_t ran = 0;
    // Blocking jobs queued by a running job are run in this call too.
    while (!blocking_.empty()) {
        auto job = std::move(blocking_.front());
        blocking_.pop_front();
        job();
        ++ran;
    }
    return ran;
}

std::size_t ManualExecutor::run_until_idle() {
    std::size_t ran = 0;
    while (true) {
        // Each pass starts again here, so an update posted by a blocking job runs before the next
        // blocking job.
        if (!updates_.empty()) {
            auto e = std::move(updates_.front());
            updates_.pop_front();
            if (run_entry(*e)) ++ran;
            continue;
        }
        if (!blocking_.empty()) {
            auto job = std::move(blocking_.front());
            blocking_.pop_front();
            job();
            ++ran;
            continue;
        }
        if (!frames_.empty()) {
            // One frame: the jobs queued for it, not those they queue for the next one.
            auto batch = std::move(frames_);
            frames_.clear();
            for (auto& e : batch) {
                if (run_entry(*e)) ++ran;
            }
            continue;
        }
        break;
    }
    return ran;
}

// Timers set by a fired job count if they fall within the span. Advancing 20 ms with a timer due
// at 10 ms fires it with the clock at 10; if its job posts a 5 ms delay, that fires at 15, and the
// clock ends at 20.
void ManualExecutor::advance(Clock::duration by) {
    const Clock::time_point target = now_ + by;
    run_until_idle();
    while (true) {
        auto due = std::min_element(timers_.begin(), timers_.end(), [](const auto& a, const auto& b) {
            if (a->due != b->due) return a->due < b->due;
            return a->sequence < b->sequence;
        });
        if (due == timers_.end() || (*due)->due > target) break;
        auto timer = std::move(*due);
        // Removed before its job runs, as the job may add timers and so invalidate `due`.
        timers_.erase(due);
        now_ = std::max(now_, timer->due);
        run_entry(*timer->entry);
        run_until_idle();
    }
    now_ = target;
}

std::size_t ManualExecutor::pending() const {
    return updates_.size() + frames_.size() + blocking_.size() + timers_.size();
}

} // namespace nubex::fw
