// The demo groove: a 12-bar drum pattern written as a standard MIDI file.
//
// Format 1 at 480 ticks per quarter: a tempo track (100 BPM, 104 BPM from
// bar 9) and three drum tracks on MIDI channel 10 that together strike every
// key of the General MIDI kit from 35 to 57 and
// the second ride on 59, with soft and hard hits on kick
// and snare, closed, pedal and open hi-hats cutting each other, and a sysex
// message to be skipped. The first drum track writes explicit note-offs, the
// others note-ons of velocity 0 in running status.
#pragma once

#include <cstdint>
#include <vector>

namespace groove {

constexpr int kTicksPerQuarter = 480;
constexpr int kBars = 12;
constexpr uint32_t kMicrosecondsPerQuarter = 600000;     // 100 BPM
constexpr uint32_t kLateMicrosecondsPerQuarter = 576923; // 104 BPM, from bar 9
constexpr int kTempoChangeBar = 8;                       // bars count from 0
constexpr uint8_t kDrumChannel = 9;                      // MIDI channel 10

std::vector<uint8_t> makeGrooveSong();

} // namespace groove
