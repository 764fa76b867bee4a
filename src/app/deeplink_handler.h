#pragma once

#include <deque>
#include <memory>
#include <string>

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "app/deeplink.h"

namespace nubex::fw {
class GlobalStores;
}

namespace nubex::app {
class PendingSignIn;
}

namespace nubex::app::main {

// The deep-link handler on the UI thread: once started, every link sent to the queue wakes it
// (within a turn of the event loop); it drains the queue, hands sign-in codes to the pending
// sign-in and opens GitHub targets. Targets that arrive before the sign-in state is known (a
// cold start by a link) wait for it.
class DeeplinkHandler final : public QObject {
    Q_OBJECT
  public:
    // `stores` and `sign_in` outlive the handler.
    DeeplinkHandler(std::shared_ptr<DeepLinkQueue> queue, std::string scheme,
                    fw::GlobalStores& stores, PendingSignIn& sign_in, QObject* parent = nullptr);
    ~DeeplinkHandler() override;

    // The window raised when a link opens something.
    void set_window(QWidget* window) { window_ = window; }

    void start();
    // One wake of the handler: every waiting batch, in order.
    void drain();
    // One batch: all codes first, then the targets.
    void handle_deeplinks(const DeeplinkWork& work);
    // Opens one decoded target; an address that is not a GitHub page is ignored.
    void open_github_url(const std::string& url);

  private:
    void open_waiting_targets();

    std::shared_ptr<DeepLinkQueue> queue_;
    std::string scheme_;
    fw::GlobalStores& stores_;
    PendingSignIn& sign_in_;
    QPointer<QWidget> window_;
    std::deque<std::string> waiting_targets_;
};

} // namespace nubex::app::main
