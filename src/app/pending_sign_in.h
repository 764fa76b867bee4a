#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <QObject>

namespace nubex::app {

// The sign-in the user started in this instance. A sign-in callback link is accepted only
// while one is pending, so a web page cannot sign the program in to an account of its choice
// by opening a callback link. UI thread only.
class PendingSignIn final : public QObject {
    Q_OBJECT
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::minutes LIFETIME{10};

    explicit PendingSignIn(std::function<Clock::time_point()> now = &Clock::now,
                           QObject* parent = nullptr);

    // The user asked to sign in (the browser opens next); replaces an earlier pending one.
    void start();
    void cancel() { started_.reset(); }
    // Started less than LIFETIME ago and not yet answered.
    bool is_pending() const;

    // Hands `code` on (code_received) and ends the pending sign-in; false, and nothing
    // happens, when no sign-in is pending.
    bool accept(const std::string& code);

  Q_SIGNALS:
    void code_received(const std::string& code);

  private:
    std::function<Clock::time_point()> now_;
    std::optional<Clock::time_point> started_;
};

} // namespace nubex::app
