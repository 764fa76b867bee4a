#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <QObject>
#include <QPointer>

#include "framework/executor.h"

namespace nubex::fw {

template <typename T> class Task;
template <typename T> class TaskCompleter;

namespace detail {

struct TaskAccess;

// The cancellation state of one chain of tasks. Cancelling happens on the UI thread (where task
// handles live); blocking jobs only read the flag. A chain that awaits a task returned by one of
// its continuations links that task's group, so cancelling the chain cancels it too.
struct CancelGroup {
    std::atomic<bool> flag{false};
    std::vector<std::shared_ptr<CancelGroup>> linked; // UI thread only

    bool is_cancelled() const { return flag.load(std::memory_order_acquire); }
    void cancel() {
        flag.store(true, std::memory_order_release);
        auto others = std::move(linked);
        linked.clear();
        for (auto& other : others) other->cancel();
    }
    void link(std::shared_ptr<CancelGroup> other) {
        if (is_cancelled()) other->cancel();
        else linked.push_back(std::move(other));
    }
};

} // namespace detail

// What a blocking job polls to learn that nobody wants its result any more.
class CancelToken {
public:
    explicit CancelToken(std::shared_ptr<const detail::CancelGroup> group) : group_(std::move(group)) {}
    bool is_cancelled() const { return group_->is_cancelled(); }

private:
    std::shared_ptr<const detail::CancelGroup> group_;
};

namespace detail {

template <typename T> using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

// Shared by every step of one chain: cancelling the last handle cancels the whole chain.
struct TaskStateBase {
    TaskStateBase(std::shared_ptr<CancelGroup> group, Executor* on)
        : cancelled(std::move(group)), executor(on) {}
    virtual ~TaskStateBase() = default;

    bool is_cancelled() const { return cancelled->is_cancelled(); }
    void cancel() { cancelled->cancel(); }

    std::shared_ptr<CancelGroup> cancelled;
    Executor* executor;
    bool finished = false; // UI thread only
};

template <typename T> struct TaskState final : TaskStateBase {
    using TaskStateBase::TaskStateBase;

    // UI thread only: hands the value to the continuation, or keeps it for a later `then`.
    void complete(Stored<T> v) {
        if (is_cancelled()) return;
        finished = true;
        if (continuation) {
            auto next = std::move(continuation);
            continuation = nullptr;
            next(std::move(v));
        } else {
            value.emplace(std::move(v));
        }
    }

    std::optional<Stored<T>> value;
    std::move_only_function<void(Stored<T>)> continuation;
};

void report_job_exception(const std::exception* error) noexcept;

template <typename F, typename T> decltype(auto) call_with(F& fn, Stored<T>& value) {
    if constexpr (std::is_void_v<T>) {
        (void)value;
        return fn();
    } else {
        return fn(std::move(value));
    }
}

template <typename F, typename T> struct ThenResult {
    using type = std::invoke_result_t<F&, T>;
};
template <typename F> struct ThenResult<F, void> {
    using type = std::invoke_result_t<F&>;
};

// What a chain finishes with after a continuation that returns `R`: a returned task is
// awaited, so its result is the chain's.
template <typename R> struct Awaited {
    using type = R;
    static constexpr bool is_task = false;
};
template <typename U> struct Awaited<Task<U>> {
    using type = U;
    static constexpr bool is_task = true;
};

} // namespace detail

// A handle to work whose result arrives later on the UI thread. Move-only; dropping or
// replacing the handle cancels the work: its continuation never runs and a blocking job sees
// its `CancelToken` cancelled. `detach` lets the work finish without a handle.
template <typename T> class [[nodiscard]] Task {
public:
    // An empty handle: nothing pending.
    Task() = default;
    ~Task() { cancel(); }

    Task(Task&& other) noexcept = default;
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            cancel();
            state_ = std::move(other.state_);
            typed_ = other.typed_;
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    // Any task can be held as a Task of another result type, for keeping and cancelling only
    // (a page keeps `Task<CheckResult>` for work whose last step returns nothing). `then`
    // cannot be called on such a handle.
    template <typename U>
        requires(!std::is_same_v<U, T>)
    Task(Task<U>&& other) noexcept : state_(std::move(other.state_)), typed_(false) {}
    template <typename U>
        requires(!std::is_same_v<U, T>)
    Task& operator=(Task<U>&& other) noexcept {
        cancel();
        state_ = std::move(other.state_);
        typed_ = false;
        return *this;
    }

    // True while the work (and its continuations) has neither finished nor been cancelled.
    bool is_pending() const { return state_ && !state_->finished && !state_->is_cancelled(); }
    bool is_finished() const { return state_ && state_->finished; }

    // Lets the work run to its end without this handle.
    void detach() { state_.reset(); }

    // Cancels the work now; the handle becomes empty.
    void cancel() {
        if (state_) {
            state_->cancel();
            state_.reset();
        }
    }

    // Runs `fn` with the result on the UI thread, only while `receiver` is alive (null: no
    // receiver) and the returned handle has not been dropped. The returned task finishes with
    // what `fn` returns; when `fn` returns a task, with that task's result once it finishes
    // (dropping the returned handle then cancels that task too). Consumes this handle.
    template <typename F> auto then(QObject* receiver, F fn) && {
        return std::move(*this).then_impl(receiver, receiver != nullptr, std::move(fn));
    }

    // The same with a weak target (`WeakHandle<M>`): `fn` gets the target and the result, and
    // never runs once the target is gone, even when it is gone already.
    template <typename H, typename F>
        requires requires(const H& h) { h.get()->metaObject(); }
    auto then(const H& target, F fn) && {
        auto* object = target.get();
        using M = std::remove_pointer_t<decltype(object)>;
        QPointer<M> guard(object);
        if constexpr (std::is_void_v<T>) {
            return std::move(*this).then_impl(
                object, true, [guard, fn = std::move(fn)]() mutable { return fn(*guard); });
        } else {
            return std::move(*this).then_impl(
                object, true,
                [guard, fn = std::move(fn)](T value) mutable { return fn(*guard, std::move(value)); });
        }
    }

private:
    template <typename U> friend class Task;
    friend struct detail::TaskAccess;

    explicit Task(std::shared_ptr<detail::TaskStateBase> state) : state_(std::move(state)) {}

    template <typename F> auto then_impl(QObject* receiver, bool has_receiver, F fn) {
        using R = typename detail::ThenResult<F, T>::type;
        using A = detail::Awaited<R>;
        using V = typename A::type;
        if (!state_ || !typed_) return Task<V>();
        auto* self = static_cast<detail::TaskState<T>*>(state_.get());
        auto next = std::make_shared<detail::TaskState<V>>(self->cancelled, self->executor);
        auto step = [next, guard = QPointer<QObject>(receiver), has_receiver,
                     fn = std::move(fn)](detail::Stored<T> value) mutable {
            if (next->is_cancelled() || (has_receiver && !guard)) return;
            if constexpr (A::is_task) {
                await_into(detail::call_with<F, T>(fn, value), next);
            } else if constexpr (std::is_void_v<R>) {
                detail::call_with<F, T>(fn, value);
                next->complete(std::monostate{});
            } else {
                next->complete(detail::call_with<F, T>(fn, value));
            }
        };
        if (self->value) {
            // Finished already: the continuation still runs later, never inside `then`.
            auto value = std::move(*self->value);
            self->value.reset();
            self->executor->post(receiver, [step = std::move(step), value = std::move(value),
                                            keep = state_]() mutable { step(std::move(value)); });
        } else {
            self->continuation = std::move(step);
        }
        state_.reset();
        return Task<V>(std::shared_ptr<detail::TaskStateBase>(std::move(next)));
    }

    // Finishes `next` with the result of `inner` once that arrives; cancelling `next`'s chain
    // cancels `inner`.
    template <typename U>
    static void await_into(Task<U> inner, const std::shared_ptr<detail::TaskState<U>>& next) {
        if (!inner.state_ || !inner.typed_) return;  // an empty task never finishes
        auto inner_state = std::move(inner.state_);
        next->cancelled->link(inner_state->cancelled);
        auto* awaited = static_cast<detail::TaskState<U>*>(inner_state.get());
        if (awaited->value) {
            auto value = std::move(*awaited->value);
            awaited->value.reset();
            next->complete(std::move(value));
        } else {
            awaited->continuation = [next](detail::Stored<U> value) {
                next->complete(std::move(value));
            };
        }
    }

    std::shared_ptr<detail::TaskStateBase> state_;
    bool typed_ = true;
};

namespace detail {

struct TaskAccess {
    template <typename T> static Task<T> make(std::shared_ptr<TaskStateBase> state) {
        return Task<T>(std::move(state));
    }
};

} // namespace detail

// Completes a task made by `make_task`, on the UI thread. Completing a cancelled task does
// nothing.
template <typename T> class TaskCompleter {
public:
    explicit TaskCompleter(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) {}

    bool is_cancelled() const { return !state_ || state_->is_cancelled(); }
    void complete(detail::Stored<T> value) const {
        if (state_) state_->complete(std::move(value));
    }
    void complete() const
        requires std::is_void_v<T>
    {
        complete(std::monostate{});
    }

private:
    std::shared_ptr<detail::TaskState<T>> state_;
};

// A task that something on the UI thread (a Qt signal, a dialog) completes.
template <typename T> std::pair<Task<T>, TaskCompleter<T>> make_task() {
    auto state = std::make_shared<detail::TaskState<T>>(std::make_shared<detail::CancelGroup>(),
                                                        &executor());
    TaskCompleter<T> completer(state);
    return {detail::TaskAccess::make<T>(state), std::move(completer)};
}

// A task that has already finished with `value`.
template <typename T> Task<T> ready_task(T value) {
    auto state = std::make_shared<detail::TaskState<T>>(std::make_shared<detail::CancelGroup>(),
                                                        &executor());
    state->complete(std::move(value));
    return detail::TaskAccess::make<T>(std::move(state));
}
Task<void> ready_task();

// Runs `job` on the pool for blocking work. `job` takes nothing or a `const CancelToken&`, and
// copies what it needs (never a widget, `this` or a store). Its result is handed to `then` on
// the UI thread. A job whose task was dropped before it started does not run.
template <typename F> auto spawn_blocking(F job) {
    constexpr bool takes_token = std::is_invocable_v<F&, const CancelToken&>;
    using R = typename std::conditional_t<takes_token, std::invoke_result<F&, const CancelToken&>,
                                          std::invoke_result<F&>>::type;
    Executor* on = &executor();
    auto state =
        std::make_shared<detail::TaskState<R>>(std::make_shared<detail::CancelGroup>(), on);
    on->run_blocking([state, on, job = std::move(job)]() mutable {
        CancelToken token(state->cancelled);
        if (token.is_cancelled()) return;
        std::optional<detail::Stored<R>> result;
        try {
            if constexpr (std::is_void_v<R>) {
                if constexpr (takes_token) job(token);
                else job();
                result.emplace();
            } else {
                if constexpr (takes_token) result.emplace(job(token));
                else result.emplace(job());
            }
        } catch (const std::exception& e) {
            detail::report_job_exception(&e);
            return;
        } catch (...) {
            detail::report_job_exception(nullptr);
            return;
        }
        on->post(nullptr, [state, value = std::move(*result)]() mutable {
            state->complete(std::move(value));
        });
    });
    return detail::TaskAccess::make<R>(std::move(state));
}

// A task that finishes after `delay` (by the executor's clock).
Task<void> timer(Executor::Clock::duration delay);

// Holds at most one task. Replacing or cancelling a task that is still pending runs the hook
// given with it, on the UI thread, inside the call and before the new task is stored, so a
// replaced operation can clear its busy flag. Destroying the slot cancels without the hook:
// its owner is going away.
class TaskSlot {
public:
    TaskSlot() = default;
    ~TaskSlot() = default;
    TaskSlot(const TaskSlot&) = delete;
    TaskSlot& operator=(const TaskSlot&) = delete;

    template <typename T> void replace(Task<T> task, std::function<void()> on_cancel = {}) {
        cancel();
        task_ = Task<void>(std::move(task));
        on_cancel_ = std::move(on_cancel);
    }
    void cancel();
    bool is_pending() const { return task_.is_pending(); }

private:
    Task<void> task_;
    std::function<void()> on_cancel_;
};

} // namespace nubex::fw
