/*
 * Pins down the rules of tasks: a job runs on the pool, its result travels through then to the UI
 * side, and dropping the handle cancels whatever has not happened yet. The ManualTasks tests
 * replace the executor with one that moves only when told, so each stage can be observed between
 * calls. The QtTasks tests run the same ideas on real threads and the Qt event loop. Timers, task
 * slots, models, weak handles and the typed global stores are covered as well, since they build on
 * the same delivery and lifetime rules.
 */
#include "framework/task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>

#include "core/error.h"
#include "framework/model.h"
#include "framework/stores.h"

namespace nubex::fw {
namespace {

using namespace std::chrono_literals;

// The order of the members matters: the scope refers to the executor, so it is created after it
// and destroyed before it.
class ManualTasks : public testing::Test {
protected:
    ManualExecutor executor_;
    ScopedExecutor scope_{executor_};
    QObject receiver_;
};

TEST_F(ManualTasks, TheContinuationGetsTheJobsResultOnTheUiSide) {
    std::string got;
    Task<void> task = spawn_blocking([] { return std::string("done"); })
                          .then(&receiver_, [&](std::string s) { got = std::move(s); });
    // Nothing has run yet: the job sits in the manual queue and the task counts as pending until
    // its continuation is done, not just the job.
    EXPECT_TRUE(task.is_pending());
    EXPECT_EQ(executor_.pending_blocking(), 1u);
    executor_.run_until_idle();
    EXPECT_EQ(got, "done");
    EXPECT_TRUE(task.is_finished());
    EXPECT_FALSE(task.is_pending());
}

TEST_F(ManualTasks, DroppingTheTaskBeforeTheJobRunsCancelsEverything) {
    bool job_ran = false, continued = false;
    {
        // The handle dies at the end of this block while the job is still queued, so neither the
        // job nor the continuation may run.
        auto task = spawn_blocking([&] { job_ran = true; return 1; })
                        .then(&receiver_, [&](int) { continued = true; });
    }
    executor_.run_until_idle();
    EXPECT_FALSE(job_ran);
    EXPECT_FALSE(continued);
}

TEST_F(ManualTasks, DroppingTheTaskAfterTheJobRanStillDropsTheContinuation) {
    bool continued = false;
    auto task = spawn_blocking([] { return 1; }).then(&receiver_, [&](int) { continued = true; });
    // The job runs and queues its result; the handle is dropped before the UI side runs.
    EXPECT_EQ(executor_.run_blocking_jobs(), 1u);
    // The job is done and its result now waits for the UI side as one queued item; this is the gap
    // in which the handle gets dropped.
    EXPECT_EQ(executor_.pending(), 1u);
    task = Task<void>();  // replacing the handle drops the old work
    executor_.run_until_idle();
    EXPECT_FALSE(continued);
}

TEST_F(ManualTasks, NoContinuationRunsOnceTheReceiverIsGone) {
    bool continued = false;
    auto receiver = std::make_unique<QObject>();
    auto task = spawn_blocking([] { return 1; }).then(receiver.get(), [&](int) { continued = true; });
    // The task handle is still held here, so it is the missing receiver alone that stops the
    // continuation.
    receiver.reset();
    executor_.run_until_idle();
    EXPECT_FALSE(continued);
}

TEST_F(ManualTasks, AWeakTargetIsHandedToTheContinuationOnlyWhileItLives) {
    auto page = std::make_unique<Model>();
    page->setObjectName("page");
    QString seen;
    // With a WeakHandle as target, the continuation receives the live object first and the job's
    // result after it.
    auto alive = spawn_blocking([] { return QString("-loaded"); })
                     .then(WeakHandle<Model>(page.get()),
                           [&](Model& m, QString s) { seen = m.objectName() + s; });
    executor_.run_until_idle();
    EXPECT_EQ(seen, QString("page-loaded"));

    bool ran = false;
    // The handle is taken while the page still exists and the page is destroyed afterwards.
    // Neither a queued job nor an already finished task may then call into it.
    WeakHandle<Model> gone(page.get());
    page.reset();
    auto late = spawn_blocking([] { return 1; }).then(gone, [&](Model&, int) { ran = true; });
    auto finished = ready_task().then(gone, [&](Model&) { ran = true; });
    executor_.run_until_idle();
    EXPECT_FALSE(ran);
}

TEST_F(ManualTasks, MoveOnlyResultsTravelThroughTheChain) {
    int got = 0;
    // A unique_ptr cannot be copied, so this compiles and passes only if each stage moves the
    // value on to the next.
    auto task = spawn_blocking([] { return std::make_unique<int>(7); })
                    .then(&receiver_, [](std::unique_ptr<int> p) { return p; })
                    .then(&receiver_, [&](std::unique_ptr<int> p) { got = *p; });
    executor_.run_until_idle();
    EXPECT_EQ(got, 7);
}

TEST_F(ManualTasks, ChainedContinuationsPassTheirResultsAlong) {
    std::vector<int> seen;
    // The first continuation sees 2 and returns 2 * 10, so the second one sees 20.
    auto task = spawn_blocking([] { return 2; })
                    .then(&receiver_, [&](int v) { seen.push_back(v); return v * 10; })
                    .then(&receiver_, [&](int v) { seen.push_back(v); });
    executor_.run_until_idle();
    EXPECT_EQ(seen, (std::vector<int>{2, 20}));
}

TEST_F(ManualTasks, AContinuationThatReturnsATaskIsAwaited) {
    // Like a sign-in: exchange a code on the pool, then write the credential, then apply.
    std::vector<std::string> steps;
    // make_task splits a task from the completer that finishes it, which lets the test decide when
    // the write ends.
    auto [write, completer] = make_task<Status>();
    auto chain = spawn_blocking([] { return std::string("token"); })
                     .then(&receiver_,
                           [&, write = std::move(write)](std::string token) mutable {
                               // The lambda is mutable and moves the captured task out explicitly,
                               // because a captured variable is const by default and is not moved
                               // by a plain return.
                               steps.push_back("exchanged " + token);
                               return std::move(write);
                           })
                     .then(&receiver_, [&](Status written) {
                         steps.push_back(written ? "written" : "write failed");
                     });
    executor_.run_until_idle();
    // The executor is idle, yet the last step has not run: the chain is waiting for the returned
    // task and stays pending.
    EXPECT_EQ(steps, (std::vector<std::string>{"exchanged token"}));
    EXPECT_TRUE(chain.is_pending());
    completer.complete(Status{});
    executor_.run_until_idle();
    EXPECT_EQ(steps, (std::vector<std::string>{"exchanged token", "written"}));
    EXPECT_TRUE(chain.is_finished());

    // An already finished inner task is awaited just the same.
    int got = 0;
    // The chain unwraps the inner task: 1 becomes ready_task(2), and the next continuation
    // receives the int 2 and not a task.
    auto ready = ready_task(1).then(&receiver_, [](int v) { return ready_task(v + 1); })
                     .then(&receiver_, [&](int v) { got = v; });
    executor_.run_until_idle();
    EXPECT_EQ(got, 2);
}

TEST_F(ManualTasks, DroppingTheChainCancelsTheTaskItAwaits) {
    bool inner_cancelled = false, continued = false;
    // Optional because the completer comes into being only when the first continuation runs.
    std::optional<TaskCompleter<int>> inner;
    auto chain = ready_task()
                     .then(&receiver_,
                           [&] {
                               auto [task, completer] = make_task<int>();
                               inner = completer;
                               // A structured binding is not moved implicitly on return, hence the
                               // explicit move.
                               return std::move(task);
                           })
                     .then(&receiver_, [&](int) { continued = true; });
    executor_.run_until_idle();
    ASSERT_TRUE(inner.has_value());
    EXPECT_FALSE(inner->is_cancelled());
    chain = Task<void>();
    // Dropping the outer chain must reach the inner task at once, before the executor runs again.
    // Completing the inner task afterwards must then have no effect on the continuation.
    inner_cancelled = inner->is_cancelled();
    inner->complete(5);
    executor_.run_until_idle();
    EXPECT_TRUE(inner_cancelled);
    EXPECT_FALSE(continued);
}

TEST_F(ManualTasks, AFinishedTaskStillRunsItsContinuationLaterNeverInsideThen) {
    bool continued = false;
    auto task = ready_task().then(&receiver_, [&] { continued = true; });
    // Even for a finished task, then only queues the continuation, so code after the call can rely
    // on it not having run yet.
    EXPECT_FALSE(continued);
    executor_.run_until_idle();
    EXPECT_TRUE(continued);
}

TEST_F(ManualTasks, ADetachedTaskRunsToItsEnd) {
    bool continued = false;
    // Without detach the temporary task would be destroyed at the end of this statement, and that
    // would cancel it.
    spawn_blocking([] { return 1; }).then(&receiver_, [&](int) { continued = true; }).detach();
    executor_.run_until_idle();
    EXPECT_TRUE(continued);
}

TEST_F(ManualTasks, ATaskOfAnotherResultTypeCanBeKeptAndCancelled) {
    bool continued = false;
    Task<Result<int>> kept;
    // Here then yields a task without a result, yet it is stored in a Task<Result<int>>. The
    // holder still controls the work: assigning an empty task cancels it.
    kept = spawn_blocking([] { return Result<int>(3); })
               .then(&receiver_, [&](Result<int>) { continued = true; });
    kept = Task<Result<int>>();
    executor_.run_until_idle();
    EXPECT_FALSE(continued);
}

TEST_F(ManualTasks, ReplacingAPendingTaskInASlotRunsItsCancelHookNotItsContinuation) {
    TaskSlot slot;
    bool busy = true, first_continued = false, second_continued = false;
    int hooks = 0;
    // The second argument is the cancel hook, which runs if this task is still pending when it is
    // replaced or cancelled. It resets state such as busy that the dropped continuation can no
    // longer reset.
    slot.replace(spawn_blocking([] { return 1; }).then(&receiver_, [&](int) { first_continued = true; }),
                 [&] { ++hooks; busy = false; });
    EXPECT_TRUE(slot.is_pending());
    slot.replace(spawn_blocking([] { return 2; }).then(&receiver_, [&](int) { second_continued = true; }),
                 [&] { ++hooks; });
    // The replacement above ran the first task's hook synchronously, before the executor moved.
    EXPECT_EQ(hooks, 1);
    EXPECT_FALSE(busy);
    executor_.run_until_idle();
    EXPECT_FALSE(first_continued);
    EXPECT_TRUE(second_continued);
    EXPECT_FALSE(slot.is_pending());
    // A finished task is not cancelled by a replacement: no hook.
    slot.replace(ready_task(), [&] { ++hooks; });
    // The slot now holds a task that was finished from the start, so cancelling it runs no hook
    // and the count stays at 1.
    slot.cancel();
    EXPECT_EQ(hooks, 1);
}

TEST_F(ManualTasks, CancellingASlotRunsTheHookOnceAndDestroyingItRunsNone) {
    int hooks = 0;
    {
        TaskSlot slot;
        slot.replace(spawn_blocking([] {}).then(&receiver_, [] {}), [&] { ++hooks; });
        slot.cancel();
        // The first cancel emptied the slot, so the second finds nothing to cancel and the hook is
        // not run again.
        slot.cancel();
        EXPECT_EQ(hooks, 1);
        // This task is still pending when the slot goes out of scope. The destructor must not call
        // the hook, since what it refers to may be going away too, so the count stays at 1.
        slot.replace(spawn_blocking([] {}).then(&receiver_, [] {}), [&] { ++hooks; });
    }
    EXPECT_EQ(hooks, 1);
}

TEST_F(ManualTasks, TimersFireByTheFakeClock) {
    int fired = 0;
    auto t1 = timer(200ms).then(&receiver_, [&] { ++fired; });
    auto t2 = timer(1s).then(&receiver_, [&] { fired += 10; });
    // At 199 ms nothing is due; one more millisecond reaches the 200 ms timer exactly, so a timer
    // fires at its time and not after it.
    executor_.advance(199ms);
    EXPECT_EQ(fired, 0);
    executor_.advance(1ms);
    EXPECT_EQ(fired, 1);
    // The second timer is dropped at 200 ms. The clock then passes its one second mark, and fired
    // would be 11 if it had still run.
    t2 = Task<void>();
    executor_.advance(2s);
    EXPECT_EQ(fired, 1);
}

TEST_F(ManualTasks, DeferralRunsAfterTheCurrentUpdateAndFramesAfterThat) {
    std::vector<std::string> order;
    // The frame is posted first on purpose. It must still come last, after the update and even
    // after the work which that update queues.
    executor_.post_next_frame(&receiver_, [&] { order.push_back("frame"); });
    executor_.post(&receiver_, [&] {
        order.push_back("update");
        executor_.post(&receiver_, [&] { order.push_back("after update"); });
    });
    executor_.run_until_idle();
    EXPECT_EQ(order, (std::vector<std::string>{"update", "after update", "frame"}));
}

TEST_F(ManualTasks, ModelNotificationsCoalesceIntoOneChangePerTurn) {
    Model model;
    int changes = 0;
    QObject::connect(&model, &Model::changed, &receiver_, [&] { ++changes; });
    model.notify();
    model.notify();
    model.notify();
    // notify only schedules the signal, so observers are not called while the model is still being
    // changed.
    EXPECT_EQ(changes, 0);
    executor_.run_until_idle();
    EXPECT_EQ(changes, 1);
    // A later notify must schedule a change again, so the mark that joins repeated calls has to be
    // cleared on delivery.
    model.notify();
    executor_.run_until_idle();
    EXPECT_EQ(changes, 2);
}

TEST_F(ManualTasks, AWeakHandleReportsAGoneTarget) {
    auto model = std::make_unique<Model>();
    model->setObjectName("page");
    WeakHandle<Model> handle(model.get());
    // read and update return a Result, because the target may be gone; what the callback returns
    // is carried inside it.
    auto name = handle.read([](const Model& m) { return m.objectName(); });
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(*name, QString("page"));
    EXPECT_TRUE(handle.update([](Model& m) { m.setObjectName("renamed"); }).has_value());
    EXPECT_EQ(model->objectName(), QString("renamed"));
    model.reset();
    bool ran = false;
    // With the model destroyed, update reports an error and leaves the callback uncalled, so the
    // callback never needs to check its reference.
    auto gone = handle.update([&](Model&) { ran = true; });
    ASSERT_FALSE(gone.has_value());
    EXPECT_EQ(gone.error().message(), "entity released");
    EXPECT_FALSE(ran);
}

TEST(GlobalStores, GetReturnsACopyAndSetNotifiesObserversOfThatType) {
    GlobalStores stores;
    QObject context;
    // Values are kept by type. A type that was not set gives an empty optional, while
    // get_or_default falls back to a default value, 0 for int.
    EXPECT_FALSE(stores.get<std::string>().has_value());
    EXPECT_EQ(stores.get_or_default<int>(), 0);
    int string_changes = 0, int_changes = 0;
    stores.observe<std::string>(&context, [&] { ++string_changes; });
    stores.observe<int>(&context, [&] { ++int_changes; });
    stores.set<std::string>("a");
    auto copy = stores.get<std::string>();
    ASSERT_TRUE(copy.has_value());
    *copy += "b";
    // Changing the copy left the store alone; a new value reaches the store, and its observers,
    // through set.
    EXPECT_EQ(*stores.get<std::string>(), "a");
    EXPECT_EQ(string_changes, 1);
    EXPECT_EQ(int_changes, 0);
    {
        QObject short_lived;
        stores.observe<std::string>(&short_lived, [&] { string_changes += 100; });
    }
    // The observer tied to short_lived is gone with its context, so this adds 1 and not 101.
    stores.set<std::string>("c");
    EXPECT_EQ(string_changes, 2);
}

// The production executor: real pool threads and the Qt event loop.
bool process_until(const std::function<bool()>& done, int timeout_ms = 5000) {
    // Processes events in bursts of up to 10 ms and asks done between them. A predicate that stays
    // false turns this into a plain wait for timeout_ms, which some tests use to let unwanted work
    // show itself.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeout_ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Asked once more, so that a condition met in the last burst still counts as success.
    return done();
}

TEST(QtTasks, AJobRunsOffTheUiThreadAndItsResultComesBackOnIt) {
    QObject receiver;
    const auto ui_thread = std::this_thread::get_id();
    std::thread::id job_thread, continuation_thread;
    bool done = false;
    // The job writes job_thread on the pool. The test reads it only after the continuation has
    // run, which happens after the job has ended.
    auto task = spawn_blocking([&] { job_thread = std::this_thread::get_id(); return 1; })
                    .then(&receiver, [&](int) {
                        continuation_thread = std::this_thread::get_id();
                        done = true;
                    });
    ASSERT_TRUE(process_until([&] { return done; }));
    EXPECT_TRUE(job_thread != ui_thread);
    EXPECT_TRUE(continuation_thread == ui_thread);
}

TEST(QtTasks, TheEventLoopRunsUpdatesThenFramesThenTimersAndSkipsDeadContexts) {
    QObject context;
    std::vector<std::string> order;
    {
        // This context is destroyed before the event loop runs, so the work posted for it must be
        // skipped.
        QObject dead;
        executor().post(&dead, [&] { order.push_back("dead"); });
    }
    // Posted in the reverse of the expected order, so the outcome cannot come from the order of
    // posting.
    executor().post_delayed(std::chrono::milliseconds(30), &context, [&] { order.push_back("timer"); });
    executor().post_next_frame(&context, [&] { order.push_back("frame"); });
    executor().post(&context, [&] { order.push_back("update"); });
    ASSERT_TRUE(process_until([&] { return order.size() >= 3; }));
    // Keeps the loop running a little longer, so that a late fourth entry would be caught by the
    // comparison.
    process_until([] { return false; }, 50);
    EXPECT_EQ(order, (std::vector<std::string>{"update", "frame", "timer"}));
}

TEST(QtTasks, ARunningJobSeesTheCancelTokenWhenItsTaskIsDropped) {
    QObject receiver;
    // Two promises fix the order across threads: the job reports that it has started, the test
    // drops the task, and only then does the job look at its token.
    std::promise<void> started, dropped;
    auto dropped_future = dropped.get_future().share();
    // The value -1 means that the job never looked. Both flags are atomic because the pool thread
    // writes them and the test thread reads them.
    std::atomic<int> saw_cancel{-1};
    std::atomic<bool> finished{false};
    bool continued = false;
    auto task = spawn_blocking([&, dropped_future](const CancelToken& token) {
                    started.set_value();
                    dropped_future.wait();
                    saw_cancel = token.is_cancelled() ? 1 : 0;
                    finished = true;
                    return 1;
                }).then(&receiver, [&](int) { continued = true; });
    // Dropping the task before the job has started could keep it from running at all, and finished
    // would then never become true.
    started.get_future().wait();
    task = Task<void>();
    dropped.set_value();
    ASSERT_TRUE(process_until([&] { return finished.load(); }));
    // Give a wrongly delivered continuation the chance to run.
    process_until([] { return false; }, 100);
    EXPECT_EQ(saw_cancel.load(), 1);
    EXPECT_FALSE(continued);
}

} // namespace
} // namespace nubex::fw
