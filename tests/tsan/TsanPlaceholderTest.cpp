/*
 * Passes as soon as the test binary compiles, links and starts.
 */
#include <gtest/gtest.h>

TEST(ThreadStress, Builds) { SUCCEED(); }
