// How the user-interface side reaches the audio engine without ever making the
// audio thread wait.
//
// Two mechanisms:
//
// - Exclusive access for a kit load. The loader raises `loadingCounter`, then
//   waits until no audio call is in progress. An audio call announces itself
//   in `audioCallsInProgress` before it looks at the counter and gives up at
//   once (rendering silence) when the counter is raised. Both sides use
//   sequentially consistent operations, so either the audio call sees the
//   raised counter or the loader sees the call in progress: never neither.
//   Only the loader ever waits.
//
// - Small requests (a pad audition, a suspend) go into a bounded lock-free
//   queue that the audio thread drains at the start of its next call, so a
//   pad click costs the audio thread a few loads and never a dropout.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class AudioGate {
  public:
    // Audio side: enter before touching the engine; true when the engine may
    // be used for this call. Always call leave() afterwards.
    bool enter() noexcept {
        audioCallsInProgress_.fetch_add(1, std::memory_order_seq_cst);
        return loadingCounter_.load(std::memory_order_seq_cst) == 0;
    }
    void leave() noexcept { audioCallsInProgress_.fetch_sub(1, std::memory_order_seq_cst); }

    // Loader side: raise the counter and wait out an audio call under way.
    // The calls nest; the engine is the loader's until the matching lower().
    void raise() noexcept;
    void lower() noexcept { loadingCounter_.fetch_sub(1, std::memory_order_seq_cst); }

    int32_t loadingCounter() const noexcept {
        return loadingCounter_.load(std::memory_order_seq_cst);
    }

  private:
    std::atomic<int32_t> loadingCounter_{0};
    std::atomic<int32_t> audioCallsInProgress_{0};
};

// RAII form of enter/leave for the audio entry points.
class AudioCall {
  public:
    explicit AudioCall(AudioGate& gate) noexcept : gate_(gate), open_(gate.enter()) {}
    ~AudioCall() { gate_.leave(); }
    bool engineAvailable() const noexcept { return open_; }

  private:
    AudioGate& gate_;
    bool open_;
};

// A request from the user-interface side to the voice engine.
struct EngineRequest {
    enum class Kind : uint8_t { Audition, FreeAllVoices };
    Kind kind;
    int16_t key;
    int16_t velocity;
};

// Bounded multi-producer, single-consumer queue. Each cell carries a sequence
// number that tells producers and the consumer whose turn it is, so no lock
// is needed and a full queue refuses instead of growing.
class EngineRequestQueue {
  public:
    static constexpr size_t kCapacity = 64; // a power of two

    EngineRequestQueue() noexcept {
        for (size_t i = 0; i < kCapacity; ++i)
            cells_[i].sequence.store(i, std::memory_order_relaxed);
    }

    // Any thread. False when the queue is full (the request is dropped).
    bool push(const EngineRequest& request) noexcept {
        size_t position = tail_.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = cells_[position & (kCapacity - 1)];
            const size_t sequence = cell.sequence.load(std::memory_order_acquire);
            const auto difference =
                static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(position);
            if (difference == 0) {
                if (tail_.compare_exchange_weak(position, position + 1,
                                                std::memory_order_relaxed)) {
                    cell.request = request;
                    cell.sequence.store(position + 1, std::memory_order_release);
                    return true;
                }
            } else if (difference < 0) {
                return false;
            } else {
                position = tail_.load(std::memory_order_relaxed);
            }
        }
    }

    // The engine's owner only (audio thread, or the loader while it holds the
    // engine). False when empty.
    bool pop(EngineRequest* request) noexcept {
        Cell& cell = cells_[head_ & (kCapacity - 1)];
        const size_t sequence = cell.sequence.load(std::memory_order_acquire);
        if (sequence != head_ + 1)
            return false;
        *request = cell.request;
        cell.sequence.store(head_ + kCapacity, std::memory_order_release);
        ++head_;
        return true;
    }

  private:
    struct Cell {
        std::atomic<size_t> sequence;
        EngineRequest request;
    };
    Cell cells_[kCapacity];
    std::atomic<size_t> tail_{0};
    size_t head_ = 0; // consumer only
};
