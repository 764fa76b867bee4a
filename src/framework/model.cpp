/*
 * Merges repeated change notices through a flag, cleared before the signal so slots can request
 * another round.
 */
#include "framework/model.h"

#include "framework/executor.h"

namespace nubex::fw {

Model::Model(QObject* parent) : QObject(parent) {}

void Model::notify() {
    if (notify_pending_) return;
    notify_pending_ = true;
    executor().post(this, [this] {
        notify_pending_ = false;
        Q_EMIT changed();
    });
}

} // namespace nubex::fw
