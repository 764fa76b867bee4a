#include "editor/cursor_blink.h"

namespace nubex::editor {

CursorBlink::CursorBlink(QObject* parent) : fw::Model(parent) {
    notify();
    start_step(epoch_);
}

void CursorBlink::restart() {
    if (!visible_) {
        visible_ = true;
        notify();
    }
    ++epoch_;
    start_step(epoch_);
}

void CursorBlink::start_step(std::uint64_t epoch) {
    // A newer step replaces the pending one; the epoch check would drop it anyway.
    step_ = fw::timer(HALF_PERIOD).then(this, [this, epoch] { toggle(epoch); });
}

void CursorBlink::toggle(std::uint64_t epoch) {
    if (epoch != epoch_) return;
    visible_ = !visible_;
    notify();
    epoch_ = epoch + 1;
    start_step(epoch_);
}

} // namespace nubex::editor
