// Replaces the global allocation functions with ones that count while
// counting is switched on. Include in exactly one source of a test binary.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace countingallocator {

inline std::atomic<bool> counting{false};
inline std::atomic<int64_t> count{0};

inline void* allocate(std::size_t size) {
    if (counting.load())
        ++count;
    void* memory = std::malloc(size != 0 ? size : 1);
    if (memory == nullptr)
        std::abort();
    return memory;
}

} // namespace countingallocator

void* operator new(std::size_t size) {
    return countingallocator::allocate(size);
}
void* operator new[](std::size_t size) {
    return countingallocator::allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return countingallocator::allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return countingallocator::allocate(size);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
