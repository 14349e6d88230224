// Whatever values a host passes, the module answers without crashing: every
// opcode with out-of-range indices and values, null or blank buffers and
// non-finite floats, then parameters of any float and blocks of odd lengths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "ModuleHost.h"

namespace {

TEST(HostAbuseTest, AnyArgumentsToEveryOpcode) {
    hostlib::LoadedModule module;
    std::string error;
    ASSERT_TRUE(module.load(hostlib::defaultModulePath(), &error)) << error;
    auto instance = hostlib::PluginInstance::create(module.entry());
    ASSERT_NE(instance, nullptr);
    instance->start(44100.0f, 512);

    const int32_t numbers[] = {0,  1,  -1,  5,   19,      20,
                               73, 74, 127, 128, 1 << 30, std::numeric_limits<int32_t>::min()};
    const float floats[] = {0.0f,
                            1.0f,
                            -1.0f,
                            48000.0f,
                            1e30f,
                            std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    std::vector<char> buffer(4096);
    for (int32_t opcode = -3; opcode <= 64; ++opcode) {
        // Closing deletes the object and opening the panel needs a window.
        if (opcode == kOpClose || opcode == kOpEditorOpen)
            continue;
        SCOPED_TRACE(opcode);
        for (int32_t index : numbers)
            for (int32_t value : numbers)
                for (int withBuffer = 0; withBuffer < 2; ++withBuffer) {
                    std::fill(buffer.begin(), buffer.end(), '\0');
                    void* ptr = withBuffer != 0 ? buffer.data() : nullptr;
                    // kOpEditorRect stores a pointer into its argument.
                    if (opcode == kOpEditorRect && ptr == nullptr)
                        continue;
                    instance->dispatch(opcode, index, value, ptr, floats[(index ^ value) & 3]);
                }
        for (float opt : floats) {
            std::fill(buffer.begin(), buffer.end(), '\0');
            instance->dispatch(opcode, 0, 0, buffer.data(), opt);
        }
    }
    instance->dispatch(kOpSetSampleRate, 0, 0, nullptr, 44100.0f);
    instance->dispatch(kOpSetProgram, 0, 0);
    instance->dispatch(kOpSetActive, 0, 1);

    // Parameters of any float, then notes and blocks of odd lengths.
    for (int32_t index = 0; index < 74; ++index)
        instance->setParameter(index, floats[index % 7]);
    const int32_t frames[] = {0, -5, 1, 3, 511, 512, 2048};
    for (int round = 0; round < 4; ++round)
        for (int32_t count : frames) {
            instance->sendMidi({{0x99, static_cast<uint8_t>(35 + round * 5), 127, 0},
                                {0x99, 46, 1, count > 0 ? count - 1 : 0},
                                {0xB9, 7, 0, 0},
                                {0xE9, 0, 127, 0},
                                {0xFF, 0, 0, 0}});
            instance->process(count, round % 2 == 0);
        }
    // Outputs the host leaves out (null) while pads play on every bus.
    instance->dispatch(kOpSetProgram, 0, 0);
    for (int32_t index = 0; index < 74; ++index)
        instance->setParameter(index, index >= 56 ? static_cast<float>(index % 6) / 5 : 0.75f);
    std::vector<float> bus(16384, 0.0f);
    float* partial[hostlib::kBusCount] = {bus.data(), nullptr, nullptr,
                                          bus.data(), nullptr, nullptr};
    PluginDescriptor* d = instance->descriptor();
    for (int32_t count : {64, 512, 16384}) {
        for (uint8_t key = 35; key < 60; ++key)
            instance->sendMidi({{0x99, key, 100, 0}});
        d->replaceEntry(d, nullptr, partial, count);
        d->accumulateEntry(d, nullptr, partial, count);
    }
    for (float value : bus)
        ASSERT_TRUE(std::isfinite(value));

    char text[64];
    EXPECT_EQ(instance->dispatch(kOpGetEffectName, 0, 0, text), 1);
    EXPECT_STREQ(text, "Tamo");
}

} // namespace
