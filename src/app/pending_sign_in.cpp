/*
 * One optional start time gates the callback code, and its age is checked on each query, without a
 * timer.
 */
#include "app/pending_sign_in.h"

#include <utility>

namespace nubex::app {

PendingSignIn::PendingSignIn(std::function<Clock::time_point()> now, QObject* parent)
    : QObject(parent), now_(std::move(now)) {}

void PendingSignIn::start() {
    started_ = now_();
}

bool PendingSignIn::is_pending() const {
    if (!started_) return false;
    const auto age = now_() - *started_;
    return age >= Clock::duration::zero() && age < LIFETIME;
}

bool PendingSignIn::accept(const std::string& code) {
    if (!is_pending()) return false;
    // Cleared before the signal, so a slot that calls start() keeps its new sign-in.
    started_.reset();
    Q_EMIT code_received(code);
    return true;
}

} // namespace nubex::app
