#pragma once

#include <type_traits>
#include <utility>

#include <QObject>
#include <QPointer>

#include "core/error.h"

namespace nubex::fw {

// The base of page and widget models. `notify()` marks the model changed; however often it is
// called during one turn of the event loop, `changed()` is emitted once, after the current
// update, so views re-sync once per turn.
class Model : public QObject {
    Q_OBJECT
public:
    explicit Model(QObject* parent = nullptr);

    void notify();

Q_SIGNALS:
    void changed();

private:
    bool notify_pending_ = false;
};

// A weak reference to a model (or any QObject) that tasks and other pages hold. `update` and
// `read` run `fn` on the target when it still exists and fail with "entity released" when it
// is gone. They run on the UI thread, where objects die only through `deleteLater` or their
// owner, so the target stays alive for the whole call.
template <typename T> class WeakHandle {
public:
    WeakHandle() = default;
    explicit WeakHandle(T* target) : target_(target) {}

    bool is_alive() const { return !target_.isNull(); }
    T* get() const { return target_.data(); }

    template <typename F> auto update(F&& fn) const -> Result<std::invoke_result_t<F&&, T&>> {
        using R = std::invoke_result_t<F&&, T&>;
        T* target = target_.data();
        if (!target) return fail("entity released");
        if constexpr (std::is_void_v<R>) {
            std::forward<F>(fn)(*target);
            return {};
        } else {
            return std::forward<F>(fn)(*target);
        }
    }

    template <typename F>
    auto read(F&& fn) const -> Result<std::invoke_result_t<F&&, const T&>> {
        using R = std::invoke_result_t<F&&, const T&>;
        const T* target = target_.data();
        if (!target) return fail("entity released");
        if constexpr (std::is_void_v<R>) {
            std::forward<F>(fn)(*target);
            return {};
        } else {
            return std::forward<F>(fn)(*target);
        }
    }

    bool operator==(const WeakHandle& other) const { return target_ == other.target_; }

private:
    QPointer<T> target_;
};

} // namespace nubex::fw
