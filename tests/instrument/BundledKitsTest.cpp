// Every kit shipped in the bundle loads through the module and every one of
// its 18 pads sounds.
#include <gtest/gtest.h>

#include <cmath>

#include "ModuleHost.h"

namespace {

// The preview key of each pad in the shipped kits, pad 1 first.
const uint8_t kPadKeys[18] = {36, 38, 37, 39, 42, 44, 46, 41, 43,
                              45, 47, 48, 50, 49, 51, 53, 54, 56};

TEST(BundledKitsTest, EveryKitLoadsAndEveryPadSounds) {
    hostlib::LoadedModule module;
    std::string error;
    ASSERT_TRUE(module.load(hostlib::defaultModulePath(), &error)) << error;
    auto instance = hostlib::PluginInstance::create(module.entry());
    ASSERT_NE(instance, nullptr);
    for (int32_t program = 0; program < 10; ++program) {
        instance->dispatch(kOpSetProgram, 0, program);
        instance->start(44100.0f, 2048);
        SCOPED_TRACE(instance->programName());
        for (int pad = 0; pad < 18; ++pad) {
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

} // namespace
