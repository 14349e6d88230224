/*
 * Walks the sorted events with one cursor that only moves forward, so each event goes out once and
 * a call costs just the events it takes.
 */
#include "BlockScheduler.h"

#include <utility>

namespace tamohost {

BlockScheduler::BlockScheduler(std::vector<ScheduledEvent> events) : events_(std::move(events)) {}

int BlockScheduler::take(int64_t blockStart, int32_t frames,
                         std::vector<hostlib::PluginInstance::Midi>* out) {
    const int64_t blockEnd = blockStart + frames;
    int taken = 0;
    while (next_ < events_.size() && events_[next_].frame < blockEnd) {
        const ScheduledEvent& event = events_[next_++];
        // With blockStart 512, frame 600 gives delta 88 and frame 500 gives 0.
        const int64_t delta = event.frame > blockStart ? event.frame - blockStart : 0;
        out->push_back({event.status, event.data1, event.data2, int32_t(delta)});
        ++taken;
    }
    return taken;
}

} // namespace tamohost
