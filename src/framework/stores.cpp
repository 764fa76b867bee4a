#include "framework/stores.h"

#include <algorithm>

#include <QObject>

namespace nubex::fw {

GlobalStores& GlobalStores::instance() {
    static GlobalStores stores;
    return stores;
}

void GlobalStores::changed(std::type_index type) {
    std::erase_if(observers_, [](const Observer& o) { return o.context.isNull(); });
    // A copy: an observer may add observers or set other values.
    const auto observers = observers_;
    for (const auto& o : observers) {
        if (o.type == type && o.context) o.fn();
    }
}

} // namespace nubex::fw
