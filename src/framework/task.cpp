#include "framework/task.h"

#include <QtGlobal>

namespace nubex::fw {

namespace detail {

void report_job_exception(const std::exception* error) noexcept {
    // A job that throws is a bug; its task never finishes, and the pool thread lives on.
    qCritical("blocking job threw: %s", error ? error->what() : "unknown exception");
}

} // namespace detail

Task<void> ready_task() {
    auto state = std::make_shared<detail::TaskState<void>>(
        std::make_shared<detail::CancelGroup>(), &executor());
    state->complete(std::monostate{});
    return detail::TaskAccess::make<void>(std::move(state));
}

Task<void> timer(Executor::Clock::duration delay) {
    auto [task, completer] = make_task<void>();
    executor().post_delayed(delay, nullptr, [completer] { completer.complete(); });
    return std::move(task);
}

void TaskSlot::cancel() {
    const bool was_pending = task_.is_pending();
    task_.cancel();
    auto hook = std::move(on_cancel_);
    on_cancel_ = nullptr;
    if (was_pending && hook) hook();
}

} // namespace nubex::fw
