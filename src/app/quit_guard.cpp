/*
 * Holds back the window's close while pages have unsaved edits and settles those pages one at a
 * time through callbacks. The event filter starts the walk at index 0, each settled page resumes
 * it at the next index, and the end of the list calls quit_.
 */
#include "app/quit_guard.h"

#include <QCloseEvent>
#include <QWidget>

#include "workspace/services/page.h"

namespace nubex::app {

QuitGuard::QuitGuard(QWidget& window, std::vector<QPointer<workspace::Page>> pages,
                     std::function<void()> quit, QObject* parent)
    : QObject(parent), window_(&window), pages_(std::move(pages)), quit_(std::move(quit)) {
    window.installEventFilter(this);
}

bool QuitGuard::has_unsaved_edits() const {
    for (const auto& page : pages_)
        if (page && page->has_unsaved_edits()) return true;
    return false;
}

bool QuitGuard::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ || event->type() != QEvent::Close) return false;
    if (settled_ || !has_unsaved_edits()) return false;
    // Refusing the close also cancels the quit or the session's shutdown that asked for it.
    event->ignore();
    // A further close during the questions is refused too, but starts no second walk.
    if (!asking_) {
        asking_ = true;
        ask_from(0);
    }
    return true;
}

void QuitGuard::ask_from(std::size_t index) {
    while (index < pages_.size() && (!pages_[index] || !pages_[index]->has_unsaved_edits()))
        ++index;
    if (index == pages_.size()) {
        asking_ = false;
        // Set before quit_(), so a close that it causes passes the filter.
        settled_ = true;
        quit_();
        return;
    }
    pages_[index]->settle_unsaved_edits(
        [guard = QPointer<QuitGuard>(this), index] {
            if (guard) guard->ask_from(index + 1);
        },
        [guard = QPointer<QuitGuard>(this)] {
            if (guard) guard->asking_ = false;
        });
}

} // namespace nubex::app
