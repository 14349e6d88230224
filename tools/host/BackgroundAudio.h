// Renders a plug-in's audio on a thread of its own at the real-time pace of
// the stream, with no audio device: enough for pad auditions and the pad
// lights that follow the voices. The rendered blocks are measured, not kept.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "ModuleHost.h"

namespace tamohost {

class BackgroundAudio {
  public:
    BackgroundAudio() = default;
    ~BackgroundAudio() { stop(); }
    BackgroundAudio(const BackgroundAudio&) = delete;
    BackgroundAudio& operator=(const BackgroundAudio&) = delete;

    // The instance must outlive the rendering (stop first).
    void start(hostlib::PluginInstance* instance, uint32_t sampleRate, int32_t blockSize);
    void stop();

    // Blocks rendered so far.
    int64_t blocksRendered() const { return blocks_.load(); }
    // Index (0-based) of the last block with any non-zero sample; -1: none yet.
    int64_t lastSoundingBlock() const { return lastSounding_.load(); }
    // Index of the first sounding block at or after block `from`; -1: none yet.
    int64_t firstSoundingBlockFrom(int64_t from) const;

  private:
    void run();

    hostlib::PluginInstance* instance_ = nullptr;
    uint32_t sampleRate_ = 44100;
    int32_t blockSize_ = 512;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<int64_t> blocks_{0};
    std::atomic<int64_t> lastSounding_{-1};
    // Sounding block indices, a ring of the latest ones.
    static constexpr int kHistory = 1024;
    std::atomic<int64_t> soundingHistory_[kHistory];
    std::atomic<int64_t> soundingCount_{0};
};

} // namespace tamohost
