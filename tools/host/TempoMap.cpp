#include "TempoMap.h"

#include <algorithm>

namespace tamohost {

TempoMap::TempoMap(int ticksPerQuarter, const std::vector<TempoChange>& changes,
                   uint32_t sampleRate)
    : ticksPerQuarter_(ticksPerQuarter > 0 ? uint64_t(ticksPerQuarter) : 1),
      sampleRate_(sampleRate) {
    segments_.push_back({0, 0, kDefaultMicrosecondsPerQuarter});
    for (const TempoChange& change : changes) {
        Segment& last = segments_.back();
        if (change.tick == last.startTick) {
            last.microsecondsPerQuarter = change.microsecondsPerQuarter; // the later one wins
            continue;
        }
        const uint64_t microTicks =
            last.startMicroTicks + (change.tick - last.startTick) * last.microsecondsPerQuarter;
        segments_.push_back({change.tick, microTicks, change.microsecondsPerQuarter});
    }
}

int64_t TempoMap::frameAt(uint64_t tick) const {
    auto after = std::upper_bound(segments_.begin(), segments_.end(), tick,
                                  [](uint64_t t, const Segment& s) { return t < s.startTick; });
    const Segment& segment = *(after - 1);
    // Ticks are bounded to 2^31 and tempos to 2^24, so this stays below 2^55.
    const uint64_t microTicks =
        segment.startMicroTicks + (tick - segment.startTick) * segment.microsecondsPerQuarter;
    // frames = microTicks * rate / denominator, split so that no product
    // exceeds 64 bits: the remainder is below 2^35 and the rate below 2^20.
    const uint64_t denominator = ticksPerQuarter_ * 1000000u;
    const uint64_t whole = microTicks / denominator;
    const uint64_t rest = microTicks % denominator;
    return int64_t(whole * sampleRate_ + rest * sampleRate_ / denominator);
}

} // namespace tamohost
