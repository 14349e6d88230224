/*
 * Loads the built plugin module through the host library, creates an instance and checks that it
 * reports six outputs.
 */
#include <gtest/gtest.h>

#include "ModuleHost.h"

TEST(ModuleTest, LoadsAndAnswersDescriptor) {
    hostlib::LoadedModule module;
    std::string error;
    ASSERT_TRUE(module.load(hostlib::defaultModulePath(), &error)) << error;
    auto instance = hostlib::PluginInstance::create(module.entry());
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->descriptor()->outputCount, 6);
}
