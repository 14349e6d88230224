// The module as a host sees it: loaded from its file, entered through `main`,
// driven through the descriptor's function pointers.
#include <gtest/gtest.h>

#include <cstring>

#include "EffectTestSupport.h"
#include "ModuleHost.h"

namespace {

// googletest builds a new fixture for each test, so each one loads the module itself. The
// instances are locals of the test bodies and therefore go before module_ does, which matters
// because their code lives in the loaded module.
class ModuleFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        // A fatal failure in SetUp keeps the test body from running, so the bodies can use
        // module_.entry() without checking it.
        ASSERT_TRUE(module_.load(hostlib::defaultModulePath(), &error)) << error;
    }
    hostlib::LoadedModule module_;
};

TEST_F(ModuleFixture, DescriptorAsTheHostReadsIt) {
    auto instance = hostlib::PluginInstance::create(module_.entry());
    ASSERT_NE(instance, nullptr);
    const PluginDescriptor* d = instance->descriptor();
    const auto* bytes = reinterpret_cast<const char*>(d);
    EXPECT_EQ(std::string(bytes, 4), "PxoM");
    EXPECT_EQ(d->programCount, 20);
    EXPECT_EQ(d->paramCount, 74);
    EXPECT_EQ(d->inputCount, 0);
    EXPECT_EQ(d->outputCount, 6);
    EXPECT_EQ(d->flags, kFlagHasEditor | kFlagCanReplace | kFlagInstrument);
    // The literal pins the value the host reads: 256 + 16 + 1. The line above would still pass if
    // a flag constant changed together with the module.
    EXPECT_EQ(d->flags, 273);
    EXPECT_EQ(d->uniqueId, 0x614C696E);
    // The same id as bytes in memory: a little-endian machine stores 0x614C696E as 6E 69 4C 61,
    // which reads "niLa".
    EXPECT_EQ(std::string(bytes + offsetof(PluginDescriptor, uniqueId), 4), "niLa");
    EXPECT_EQ(d->version, 1);
    EXPECT_EQ(d->ioRatio, 1.0f);
    EXPECT_EQ(d->hostData, nullptr);
    for (char c : d->reserved)
        EXPECT_EQ(c, 0);
    EXPECT_EQ(instance->dispatch(kOpIdentify), 0x4E764566);
    EXPECT_EQ(instance->dispatch(kOpGetKind), 2);
    // The first request is the version query, with no descriptor yet.
    auto requests = instance->requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].request, kHostVersion);
}

TEST_F(ModuleFixture, HostAnsweringVersionZeroGetsNoInstance) {
    hostlib::HostAnswers answers;
    answers.version = 0;
    EXPECT_EQ(hostlib::PluginInstance::create(module_.entry(), answers), nullptr);
    // Calls the entry directly with a null callback, which must give no descriptor either.
    EXPECT_EQ(module_.entry()(nullptr), nullptr);
}

TEST_F(ModuleFixture, InstancesAreIndependent) {
    auto first = hostlib::PluginInstance::create(module_.entry());
    auto second = hostlib::PluginInstance::create(module_.entry());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first->descriptor(), second->descriptor());
    EXPECT_NE(first->descriptor()->owner, second->descriptor()->owner);
    // Gives the first instance settings of its own before it is destroyed.
    first->dispatch(kOpSetBlockAndRate, 0, 64, nullptr, 48000.0f);
    first.reset(); // kOpClose on the first must leave the second working
    EXPECT_EQ(second->dispatch(kOpIdentify), 0x4E764566);
    EXPECT_EQ(second->descriptor()->outputCount, 6);
}

TEST_F(ModuleFixture, ParameterCallsOutsideTheRangeAreIgnored) {
    auto instance = hostlib::PluginInstance::create(module_.entry());
    ASSERT_NE(instance, nullptr);
    instance->setParameter(-1, 0.5f);
    // Valid indices run from 0 to 73, so 74 is the first one past the end.
    instance->setParameter(74, 0.5f);
    instance->setParameter(1 << 30, 0.5f);
    EXPECT_EQ(instance->getParameter(-1), 0.0f);
    EXPECT_EQ(instance->getParameter(74), 0.0f);
    char* none = nullptr;
    EXPECT_EQ(instance->dispatch(kOpGetParamName, 3, 0, none), 0);
    EXPECT_EQ(instance->dispatch(kOpGetProgramName, 0, 0, none), 0);
    EXPECT_EQ(instance->dispatch(kOpCanDo, 0, 0, none), 0);
}

// The effect must come from new, since kOpClose deletes it. After the dispatch both `effect` and
// `d` dangle, and only the local flag may be read.
TEST(EntryTest, CloseThroughTheEntryDeletesTheObject) {
    bool destroyed = false;
    auto* effect = new RecordingEffect();
    effect->destroyed = &destroyed;
    PluginDescriptor* d = effect->descriptor();
    EXPECT_EQ(d->dispatchEntry(d, kOpClose, 0, 0, nullptr, 0.0f), 1);
    EXPECT_TRUE(destroyed);
}

TEST(EntryTest, ForwardersReachTheObject) {
    // Lives on the stack, so kOpClose must not be dispatched to it.
    RecordingEffect effect;
    PluginDescriptor* d = effect.descriptor();
    EXPECT_EQ(d->dispatchEntry(d, kOpGetProgram, 0, 0, nullptr, 0.0f), 7);
    d->setParameterEntry(d, 3, 0.5f);
    // Still 0 after the set, because neither test class overrides parameter access and the
    // inherited version keeps no value.
    EXPECT_EQ(d->getParameterEntry(d, 3), 0.0f);
    float* buffers[6] = {};
    // Six null buffers are enough for zero frames. These two calls check only that the forwarders
    // return.
    d->replaceEntry(d, nullptr, buffers, 0);
    d->accumulateEntry(d, nullptr, buffers, 0);
}

} // namespace
