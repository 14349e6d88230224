#include "instrument/AudioHandOver.h"

#include <thread>

void AudioGate::raise() noexcept {
    loadingCounter_.fetch_add(1, std::memory_order_seq_cst);
    // An audio call that entered before the counter rose finishes its block;
    // one that enters now sees the counter and leaves the engine alone.
    while (audioCallsInProgress_.load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
}
