/*
 * Queues jobs under a mutex and runs them one after another on a single background task, started
 * when a job arrives while none is draining and ended when the queue is empty. That task holds the
 * shared state too, so the state outlives the writer.
 */
#include "workspace/github_page/serial_writer.h"

#include "framework/task.h"

namespace nubex::workspace::github_page {

SerialWriter::SerialWriter() : shared_(std::make_shared<Shared>()) {}

void SerialWriter::enqueue(Job job) {
    std::unique_lock lock(shared_->mutex);
    shared_->queue.push_back(std::move(job));
    start_if_idle(lock);
}

void SerialWriter::enqueue_latest(std::shared_ptr<Job> latest) {
    std::unique_lock lock(shared_->mutex);
    shared_->latest = std::move(latest);
    if (!shared_->latest_queued) {
        shared_->latest_queued = true;
        shared_->queue.push_back([shared = std::weak_ptr<Shared>(shared_)] {
            std::shared_ptr<Job> job;
            if (auto s = shared.lock()) {
                std::lock_guard inner(s->mutex);
                // Taken and unflagged under one lock: a state set after this point queues a new
                // job.
                job = std::move(s->latest);
                s->latest_queued = false;
            }
            if (job && *job) (*job)();
        });
    }
    start_if_idle(lock);
}

void SerialWriter::start_if_idle(std::unique_lock<std::mutex>& lock) {
    if (shared_->draining) return;
    shared_->draining = true;
    lock.unlock();
    // Detached: the writes finish even when nobody waits for them any more.
    fw::spawn_blocking([shared = shared_] { drain(shared); }).detach();
}

void SerialWriter::drain(const std::shared_ptr<Shared>& shared) {
    for (;;) {
        Job job;
        {
            std::lock_guard lock(shared->mutex);
            if (shared->queue.empty()) {
                // Cleared under the same lock as the emptiness check, so a job arriving now is
                // either seen here or starts a new drain.
                shared->draining = false;
                return;
            }
            job = std::move(shared->queue.front());
            shared->queue.pop_front();
        }
        job();
    }
}

} // namespace nubex::workspace::github_page
