// What the kit reader fuzz targets share: a folder of this process's own
// holding a real sample the fuzzed sources may name, and the run of a
// reader's kit through the planner, whose results must keep its promises.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "KitWriter.h"
#include "support/AudioFileImages.h"
#include "support/TestFiles.h"

namespace kitfuzz {

inline void check(bool condition) {
    if (!condition)
        __builtin_trap();
}

// The folder, with a.wav and b.wav in it.
inline const testfiles::ScratchFolder& folder() {
    static const testfiles::ScratchFolder scratch("kitfuzz");
    static const bool written = [] {
        const std::vector<int16_t> ramp{0, 900, -900, 300, 1200, -50, 7, 0};
        scratch.write("a.wav", testfiles::wave16(ramp, 1, 44100));
        scratch.write("b.wav", testfiles::wave16(ramp, 2, 44100));
        return true;
    }();
    (void)written;
    return scratch;
}

inline std::string bytes(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The parts of an input separated by "\n==\n" (for kits of several files).
inline std::vector<std::string> parts(const std::string& input, size_t count) {
    std::vector<std::string> out;
    size_t at = 0;
    while (out.size() + 1 < count) {
        const size_t next = input.find("\n==\n", at);
        if (next == std::string::npos)
            break;
        out.push_back(input.substr(at, next - at));
        at = next + 4;
    }
    out.push_back(input.substr(at));
    out.resize(count);
    return out;
}

// Plans a kit that was read; every zone must lie where the map can hold it.
inline void plan(const kitimport::Kit& kit) {
    kitimport::KitPlan plan;
    std::string error;
    if (!kitimport::planKit(kit, &plan, &error))
        return;
    for (const kitimport::PlannedZone& zone : plan.zones) {
        check(zone.pad >= 1 && zone.pad <= 18);
        check(zone.keyLow >= 1 && zone.keyLow <= zone.keyHigh && zone.keyHigh <= 127);
        check(zone.rootKey >= zone.keyLow && zone.rootKey <= zone.keyHigh);
        check(zone.velocityLow >= 1 && zone.velocityLow <= zone.velocityHigh &&
              zone.velocityHigh <= 127);
        check(zone.gainLeft > 0.0 && zone.gainLeft < 8.0);
        check(zone.gainRight > 0.0 && zone.gainRight < 8.0);
        check(zone.group >= 0 && zone.group <= kitimport::kLastGroup);
        check(!zone.file.empty() && !zone.name.empty());
    }
}

} // namespace kitfuzz
