// The parts of the platform layer that are the same everywhere.
#include <atomic>
#include <cstring>

#include "Common/Limits.h"
#include "platform/Platform.h"

namespace {
std::atomic<void*> moduleHandle{nullptr};
std::atomic<bool> testClockSet{false};
std::atomic<uint32_t> testClockTicks{0};
char testModulePath[kPathSize];
bool testModulePathSet = false;
} // namespace

uint32_t platformSystemTickCount();
bool platformSystemModulePath(char* path, size_t capacity);

void platformSetTestModulePath(const char* path) {
    // Cleared first, so a null path or one that does not fit brings back the real module path.
    testModulePathSet = false;
    if (path == nullptr || std::strlen(path) >= sizeof testModulePath)
        return;
    std::memcpy(testModulePath, path, std::strlen(path) + 1);
    testModulePathSet = true;
}

bool platformModulePath(char* path, size_t capacity) {
    if (path == nullptr || capacity == 0)
        return false;
    if (testModulePathSet) {
        const size_t length = std::strlen(testModulePath);
        // The terminator needs a byte too: a path of 10 characters takes a capacity of 11.
        if (length >= capacity)
            return false;
        std::memcpy(path, testModulePath, length + 1);
        return true;
    }
    return platformSystemModulePath(path, capacity);
}

void* platformModuleHandle() {
    return moduleHandle.load();
}
void platformSetModuleHandle(void* handle) {
    moduleHandle.store(handle);
}

uint32_t platformTickCount() {
    // Pairs with the release store in platformSetTestClock: whoever sees the flag set also sees
    // the ticks stored before it.
    if (testClockSet.load(std::memory_order_acquire))
        return testClockTicks.load(std::memory_order_relaxed);
    return platformSystemTickCount();
}

void platformSetTestClock(uint32_t ticks) {
    testClockTicks.store(ticks, std::memory_order_relaxed);
    // The flag goes last; set first, it would let another thread read ticks from before this call.
    testClockSet.store(true, std::memory_order_release);
}

// The ticks may stay as they are, since they are read only while the flag is set.
void platformClearTestClock() {
    testClockSet.store(false, std::memory_order_release);
}
