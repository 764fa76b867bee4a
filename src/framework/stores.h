#pragma once

#include <any>
#include <functional>
#include <map>
#include <optional>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include <QPointer>

class QObject;

namespace nubex::fw {

// App-global state, one value per type (`AuthStateStore`, `ShortcutOverrides`, ...). Readers
// get a copy; `set` replaces the value and then calls the observers of that type. UI thread
// only.
class GlobalStores {
public:
    GlobalStores() = default;
    GlobalStores(const GlobalStores&) = delete;
    GlobalStores& operator=(const GlobalStores&) = delete;

    // The application's stores.
    static GlobalStores& instance();

    template <typename T> bool has() const { return values_.contains(key<T>()); }

    // A copy of the value, or nothing while it was never set.
    template <typename T> std::optional<T> get() const {
        auto it = values_.find(key<T>());
        if (it == values_.end()) return std::nullopt;
        return std::any_cast<const T&>(it->second);
    }
    template <typename T> T get_or_default() const { return get<T>().value_or(T{}); }

    template <typename T> void set(T value) {
        values_.insert_or_assign(key<T>(), std::any(std::move(value)));
        changed(key<T>());
    }
    template <typename T> void remove() {
        if (values_.erase(key<T>()) > 0) changed(key<T>());
    }

    // Calls `fn` after every `set` of a `T`, while `context` is alive.
    template <typename T> void observe(QObject* context, std::function<void()> fn) {
        observers_.push_back({key<T>(), QPointer<QObject>(context), std::move(fn)});
    }

private:
    struct Observer {
        std::type_index type;
        QPointer<QObject> context;
        std::function<void()> fn;
    };
    template <typename T> static std::type_index key() { return std::type_index(typeid(T)); }
    void changed(std::type_index type);

    std::map<std::type_index, std::any> values_;
    std::vector<Observer> observers_;
};

} // namespace nubex::fw
