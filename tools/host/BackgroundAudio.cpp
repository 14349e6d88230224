/*
 * Renders a plugin instance block by block at real-time pace on its own thread and records which
 * blocks had sound. The render thread writes atomic counters and a ring of block numbers that can
 * be queried meanwhile; start resets them only after stop has joined any earlier thread.
 */
#include "BackgroundAudio.h"

#include <chrono>

namespace tamohost {

void BackgroundAudio::start(hostlib::PluginInstance* instance, uint32_t sampleRate,
                            int32_t blockSize) {
    stop();
    instance_ = instance;
    sampleRate_ = sampleRate;
    blockSize_ = blockSize;
    blocks_ = 0;
    lastSounding_ = -1;
    soundingCount_ = 0;
    running_ = true;
    thread_ = std::thread(&BackgroundAudio::run, this);
}

void BackgroundAudio::stop() {
    running_ = false;
    if (thread_.joinable())
        thread_.join();
}

int64_t BackgroundAudio::firstSoundingBlockFrom(int64_t from) const {
    const int64_t count = soundingCount_.load();
    // The ring keeps the last kHistory sounding blocks, so after kHistory + 3 of them the search
    // starts at entry 3.
    const int64_t oldest = count > kHistory ? count - kHistory : 0;
    for (int64_t i = oldest; i < count; ++i) {
        const int64_t block = soundingHistory_[i % kHistory].load();
        if (block >= from)
            return block;
    }
    return -1;
}

void BackgroundAudio::run() {
    using Clock = std::chrono::steady_clock;
    // 512 frames at 48000 Hz give 10,666,666 ns per block. Adding this to a running schedule,
    // instead of sleeping a fixed time, keeps rendering time from piling up as delay.
    const auto blockTime = std::chrono::nanoseconds(
        static_cast<int64_t>(1.0e9 * blockSize_ / static_cast<double>(sampleRate_)));
    auto next = Clock::now();
    while (running_.load()) {
        instance_->process(blockSize_);
        bool sounding = false;
        for (int bus = 0; bus < hostlib::kBusCount && !sounding; ++bus) {
            const std::vector<float>& samples = instance_->bus(bus);
            for (int32_t i = 0; i < blockSize_; ++i)
                if (samples[static_cast<size_t>(i)] != 0.0f) {
                    sounding = true;
                    break;
                }
        }
        const int64_t index = blocks_.load();
        if (sounding) {
            // The slot is filled before the count that reveals it, and blocks_ advances after
            // both, so a reader never counts an entry that is not yet written.
            const int64_t slot = soundingCount_.load();
            soundingHistory_[slot % kHistory].store(index);
            soundingCount_.store(slot + 1);
            lastSounding_.store(index);
        }
        blocks_.store(index + 1);
        next += blockTime;
        const auto now = Clock::now();
        // After a stall (a debugger, a loaded machine) keep the pace from
        // now instead of rendering the missed time in a burst.
        if (now - next > std::chrono::seconds(1))
            next = now;
        std::this_thread::sleep_until(next);
    }
}

} // namespace tamohost
