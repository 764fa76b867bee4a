#pragma once

#include "framework/model.h"
#include "framework/task.h"

#include <cstdint>

namespace nubex::editor {

// Whether the caret is drawn. It blinks with a half-period of 500 ms; every caret move or edit
// shows it at once and restarts the rhythm. Each step carries the epoch it was started with
// and acts only while that epoch is current, so only one chain of steps is ever live.
class CursorBlink final : public fw::Model {
    Q_OBJECT
  public:
    static constexpr auto HALF_PERIOD = std::chrono::milliseconds(500);

    explicit CursorBlink(QObject* parent = nullptr);

    bool visible() const { return visible_; }
    std::uint64_t epoch() const { return epoch_; }

    void restart();

  private:
    void start_step(std::uint64_t epoch);
    void toggle(std::uint64_t epoch);

    std::uint64_t epoch_ = 1;
    bool visible_ = true;
    fw::Task<void> step_;
};

} // namespace nubex::editor
