// The demo groove as tests of the plug-in drive it, and the renders tamo-host
// writes of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "BlockScheduler.h"

namespace lv2test {

// The float samples of a WAVE file's data chunk.
std::vector<float> waveFloats(const std::string& path);

// The groove's MIDI messages at their frames for `rate`.
std::vector<tamohost::ScheduledEvent> grooveEvents(uint32_t rate);

} // namespace lv2test
