#pragma once

#include <utility>

#include "framework/executor.h"

namespace nubex::test {

// Runs blocking jobs as soon as they are queued, as the production pool starts them: a job whose
// task is dropped right after still does its work (its request still reaches the backend), and
// only its result waits on the manual executor for the UI thread. Install it over a fixture's
// manual executor with `fw::ScopedExecutor`.
class StartingExecutor final : public fw::Executor {
  public:
    explicit StartingExecutor(fw::ManualExecutor& inner) : inner_(inner) {}
    void post(QObject* context, Job job) override { inner_.post(context, std::move(job)); }
    void post_next_frame(QObject* context, Job job) override {
        inner_.post_next_frame(context, std::move(job));
    }
    void post_delayed(Clock::duration delay, QObject* context, Job job) override {
        inner_.post_delayed(delay, context, std::move(job));
    }
    void run_blocking(Job job) override { job(); }
    Clock::time_point now() const override { return inner_.now(); }

  private:
    fw::ManualExecutor& inner_;
};

} // namespace nubex::test
