// Every kit shipped in the bundle loads through the module and every one of
// its 18 pads sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Common/Limits.h"
#include "ModuleHost.h"
#include "instrument/BundledKits.h"

namespace {

// The preview key of each pad in the shipped kits, pad 1 first.
const uint8_t kPadKeys[kPadCount] = {36, 38, 37, 39, 42, 44, 46, 41, 43,
                                     45, 47, 48, 50, 49, 51, 53, 54, 56};

TEST(BundledKitsTest, EveryKitLoadsAndEveryPadSounds) {
    hostlib::LoadedModule module;
    std::string error;
    ASSERT_TRUE(module.load(hostlib::defaultModulePath(), &error)) << error;
    auto instance = hostlib::PluginInstance::create(module.entry());
    ASSERT_NE(instance, nullptr);
    for (int32_t program = 0; program < kBundledKitCount; ++program) {
        instance->dispatch(kOpSetProgram, 0, program);
        instance->start(44100.0f, 2048);
        SCOPED_TRACE(instance->programName());
        for (int pad = 0; pad < kPadCount; ++pad) {
            SCOPED_TRACE(pad + 1);
            instance->sendMidi({{0x99, kPadKeys[pad], 110, 0}});
            instance->process(2048);
            double energy = 0.0;
            bool finite = true;
            for (int bus = 0; bus < hostlib::kBusCount; ++bus)
                for (float value : instance->bus(bus)) {
                    energy += static_cast<double>(value) * value;
                    finite = finite && std::isfinite(value);
                }
            EXPECT_TRUE(finite);
            EXPECT_GT(energy, 1e-7);                // risers and swells start quietly
            instance->dispatch(kOpSetActive, 0, 0); // silence before the next pad
            instance->dispatch(kOpSetActive, 0, 1);
        }
    }
}

// Eight hits of the kick, the snare and the closed hat of the first kit, a
// beat apart at one velocity: no two in a row alike and at least three
// different strokes of each, and the same notes render the same bits again.
TEST(BundledKitsTest, RepeatedHitsDifferAndRenderAlikeTwice) {
    hostlib::LoadedModule module;
    std::string error;
    ASSERT_TRUE(module.load(hostlib::defaultModulePath(), &error)) << error;
    constexpr int32_t kBlock = 2048;
    auto renderHits = [&](uint8_t key) {
        auto instance = hostlib::PluginInstance::create(module.entry());
        instance->dispatch(kOpSetProgram, 0, 0);
        instance->start(44100.0f, kBlock);
        std::vector<std::vector<float>> hits;
        for (int hit = 0; hit < 8; ++hit) {
            instance->sendMidi({{0x99, key, 100, 0}});
            instance->process(kBlock);
            std::vector<float> mix;
            for (int bus = 0; bus < hostlib::kBusCount; ++bus) {
                const auto& values = instance->bus(bus);
                mix.insert(mix.end(), values.begin(), values.end());
            }
            hits.push_back(mix);
            // Three seconds for the hit to die away, so that no tail tells
            // one stroke from the next.
            for (int block = 0; block < 65; ++block) {
                instance->process(kBlock);
            }
        }
        return hits;
    };
    for (uint8_t key : {uint8_t{36}, uint8_t{38}, uint8_t{42}}) {
        SCOPED_TRACE(static_cast<int>(key));
        const std::vector<std::vector<float>> hits = renderHits(key);
        std::vector<std::vector<float>> distinct;
        for (std::size_t k = 0; k < hits.size(); ++k) {
            if (k > 0) {
                EXPECT_NE(hits[k], hits[k - 1]) << "hit " << k << " repeats the one before";
            }
            if (std::find(distinct.begin(), distinct.end(), hits[k]) == distinct.end()) {
                distinct.push_back(hits[k]);
            }
        }
        EXPECT_GE(distinct.size(), 3u);
        EXPECT_EQ(renderHits(key), hits) << "the same notes sound different the second time";
    }
}

} // namespace
