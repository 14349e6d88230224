// Any bytes as sample map text, over a module folder that holds a few real
// samples, so that zones are accepted and entered. Every zone in the table
// must keep the rules the map reader promises.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "samples/SampleMap.h"
#include "support/AudioFileImages.h"
#include "support/TestFiles.h"

namespace {

std::vector<SampleZone*> table(kKeyMapCells, nullptr);
std::string moduleFolder;

// A patterned ramp of `count` values of `bits`.
std::vector<int32_t> pattern(size_t count, int bits) {
    std::vector<int32_t> values;
    const int64_t span = int64_t{1} << (bits - 1);
    for (size_t i = 0; i < count; ++i)
        values.push_back(static_cast<int32_t>(static_cast<int64_t>(i * 7919) % span - span / 2));
    return values;
}

void check(bool condition) {
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A folder of this process's own: parallel workers (-jobs, -workers) each
    // make theirs, and each removes only its own at exit.
    static const testfiles::ScratchFolder folder("mapfuzz");
    if (folder.path().empty())
        std::abort();
    folder.write("Samples/kick.wav", testfiles::waveFile(1, 16, 44100, pattern(300, 16)));
    folder.write("Samples/stereo.wav", testfiles::waveFile(2, 24, 48000, pattern(400, 24)));
    folder.write("Samples/low.wav", testfiles::waveFile(1, 24, 11025, pattern(50, 24)));
    folder.write("Samples/snare.aif", testfiles::aiffFile(1, 16, 44100.0, pattern(120, 16)));
    moduleFolder = folder.modulePath();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int32_t zones = loadSampleMapFromText(reinterpret_cast<const char*>(data), size,
                                                moduleFolder.c_str(), table.data(), 44100.0);
    check(zones >= 0);
    for (int cell = 0; cell < kKeyMapCells; ++cell) {
        const SampleZone* zone = table[cell];
        if (zone == nullptr)
            continue;
        const int key = cell / 128;
        const int velocity = cell % 128;
        check(zone->samples != nullptr && zone->frameCount > 0);
        check(zone->keyLow >= 1 && zone->keyLow <= zone->rootKey && zone->rootKey <= zone->keyHigh);
        check(key >= zone->keyLow && key <= zone->keyHigh);
        check(velocity >= zone->velocityLow && velocity <= zone->velocityHigh);
        check(zone->velocityLow >= 1);
        check(zone->gainLeft > 0.0 && zone->gainLeft < 8.0);
        check(zone->gainRight > 0.0 && zone->gainRight < 8.0);
        check(zone->group >= 0 && zone->groupLimit >= 0 && zone->pad >= 0);
        // Touch the last sample: the buffer holds what frameCount says.
        const size_t samples = static_cast<size_t>(zone->frameCount) * (zone->stereo ? 2 : 1);
        check(zone->samples[samples - 1] == zone->samples[samples - 1]);
        // Only zones alone and leaders enter cells; a leader's set holds
        // loaded zones that name it, within the bound.
        check(zone->setRole == SetRole::Alone || zone->setRole == SetRole::Leader);
        check((zone->set != nullptr) == (zone->setRole == SetRole::Leader));
        if (zone->set != nullptr) {
            const ZoneSet& set = *zone->set;
            check(set.count >= 1 && set.count <= kMaxAlternatives && set.members[0] == zone);
            check(set.declared >= set.count);
            for (int32_t m = 1; m < set.count; ++m)
                check(set.members[m]->leader == zone && set.members[m]->samples != nullptr &&
                      set.members[m]->setRole == SetRole::Alternative);
        }
    }
    releaseZones(table.data());
    return 0;
}
