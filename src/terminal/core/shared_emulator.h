#pragma once

#include "terminal/core/emulator.h"

#include <mutex>
#include <utility>

namespace nubex::terminal {

// A lock that cannot be starved: every locker passes a gate first, so the reader thread, which
// locks again and again for batches of output, lets a waiting UI thread in between batches.
class FairMutex {
public:
    void lock() {
        std::lock_guard gate(gate_);
        data_.lock();
    }
    void unlock() { data_.unlock(); }

private:
    std::mutex gate_;
    std::mutex data_;
};

// The emulator as the UI thread and the reader thread share it.
struct SharedEmulator {
    template <typename... Args>
    explicit SharedEmulator(Args&&... args) : emulator(std::forward<Args>(args)...) {}

    FairMutex lock;
    Emulator emulator;
};

} // namespace nubex::terminal
