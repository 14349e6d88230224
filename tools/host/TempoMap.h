// Converts MIDI ticks to sample frames through a file's tempo changes.
//
// Exact in integers: the elapsed time up to a tick is kept as the sum of
// ticks times microseconds per quarter, so no rounding error builds up over
// a song, and a tick's frame is that sum times the sample rate divided by
// (ticks per quarter times one million), rounded down. The same song gives
// the same frames on every platform.
#pragma once

#include <cstdint>
#include <vector>

#include "MidiFile.h"

namespace tamohost {

class TempoMap {
  public:
    // 120 beats per minute until the first tempo change.
    static constexpr uint32_t kDefaultMicrosecondsPerQuarter = 500000;

    // `ticksPerQuarter` > 0, `sampleRate` > 0; changes sorted by tick (as
    // MidiFile gives them); ticks are at most MidiFile::kMaxTicks.
    TempoMap(int ticksPerQuarter, const std::vector<TempoChange>& changes, uint32_t sampleRate);

    int64_t frameAt(uint64_t tick) const;

  private:
    struct Segment {
        uint64_t startTick;
        uint64_t startMicroTicks; // sum of ticks x microseconds per quarter before startTick
        uint32_t microsecondsPerQuarter;
    };

    std::vector<Segment> segments_;
    uint64_t ticksPerQuarter_;
    uint64_t sampleRate_;
};

} // namespace tamohost
