// Hands out a song's events block by block, each with its offset inside the
// block, the way a host delivers them before it asks for the block's audio.
#pragma once

#include <cstdint>
#include <vector>

#include "ModuleHost.h"

namespace tamohost {

// One MIDI message at an absolute frame of the render.
struct ScheduledEvent {
    int64_t frame;
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
};

class BlockScheduler {
  public:
    // Events sorted by frame (equal frames keep their order).
    explicit BlockScheduler(std::vector<ScheduledEvent> events);

    // Appends to `out` the events with blockStart <= frame < blockStart +
    // frames, with delta = frame - blockStart, and answers how many. Blocks
    // are asked for in order without gaps; an event before `blockStart`
    // that an earlier call did not cover goes out at delta 0.
    int take(int64_t blockStart, int32_t frames, std::vector<hostlib::PluginInstance::Midi>* out);

    size_t eventCount() const { return events_.size(); }
    bool finished() const { return next_ >= events_.size(); }

  private:
    std::vector<ScheduledEvent> events_;
    size_t next_ = 0;
};

} // namespace tamohost
