// Generic polyphonic MIDI engine: parses the host's MIDI bytes, chooses the
// voice for each note, passes channel messages on, and renders the sounding
// voices sample-accurately into the host's buffers.
//
// What a caller may assume:
// - Every voice is in exactly one list: the free list (state Idle) or the
//   sounding list (Sounding or Finished), newest voice at the head.
// - Voices are added once, at set-up, with addVoice; the manager owns them and
//   deletes them in its destructor. After set-up nothing allocates.
// - Event deltas are frame offsets into the next rendered block. A note starts
//   at its delta; a note-off with a non-zero delta splits the voice's next
//   render at that frame. Offsets are kept inside the block when rendering.
// - Bad MIDI (unknown status, data without a status, channels, keys or
//   velocities out of range) is dropped silently.
//
// What a caller may not assume:
// - Thread safety. The manager is single-threaded and takes no lock; every
//   call, including those made for the user interface (freeAllVoices for a
//   suspend, noteOn for a pad audition, allNotesOff for a kit load), must be
//   serialised with the audio thread by the owner.
//
// Slot numbers: `// n` (or `// slot n`) beside a virtual operation is its
// place in the root class's order of virtual operations, counted from 0.
// Derived classes keep that order: an override carries the number of the
// slot it fills, new operations take the next numbers, nothing goes between.
#pragma once

#include <cstdint>

#include "Common/Limits.h"
#include "voice/Voice.h"

class EffectBase;
struct EventList;

// What the manager keeps per MIDI channel.
struct ChannelState {
    int16_t program = 0;
    double volume = 100.0 / 128.0; // 0.78125 until controller 7 arrives
    double pan = 0.5;
    double pitchBend = 0.0;  // -1..+1
    double modulation = 0.0; // 0..1
};

class VoiceManager {
  public:
    // The owner's descriptor gives the numbers of input and output buffers;
    // they are read at every render, so they may be set after construction.
    explicit VoiceManager(EffectBase* owner) noexcept;
    // A manager without an owner object, for a fixed number of buffers.
    VoiceManager(int32_t inputCount, int32_t outputCount) noexcept;

    // Frees every sounding voice, then deletes all voices.
    virtual ~VoiceManager();

    // --- audio thread ------------------------------------------------------
    // Feeds the MIDI events of a host list to the parser; other events are
    // skipped.
    virtual void processEvents(EventList* events) noexcept; // 0
    // Adds all sounding voices into `outputs`.
    virtual void render(float** inputs, float** outputs, int32_t frames) noexcept; // 1
    // Clears the owner's output buffers over `frames`, then renders.
    virtual void renderReplacing(float** inputs, float** outputs, int32_t frames) noexcept; // 2

    // Iteration over the voices in state Sounding, newest first.
    virtual void resetVoiceIteration() noexcept; // 3
    virtual Voice* nextSoundingVoice() noexcept; // 4

    // Program of `channel`, or -1 for a channel outside 0..15.
    virtual int16_t channelProgram(int16_t channel) noexcept; // 5

    // One byte of a MIDI stream; only the low 8 bits count. `delta` is taken
    // from status bytes only.
    virtual void feedMidiByte(int32_t byte, int32_t delta) noexcept; // 6

    virtual void noteOn(int16_t channel, int16_t key, int16_t velocity,
                        int32_t delta) noexcept;                                // 7
    virtual void noteOff(int16_t channel, int16_t key, int32_t delta) noexcept; // 8
    // Controller 123 on any channel: releases the voices of every channel.
    virtual void allNotesOff() noexcept;                                         // 9
    virtual void pitchBend(int16_t channel, int16_t lsb, int16_t msb) noexcept;  // 10
    virtual void modulation(int16_t channel, int16_t lsb, int16_t msb) noexcept; // 11
    virtual void channelVolume(int16_t channel, int16_t value) noexcept;         // 12
    virtual void channelPan(int16_t channel, int16_t value) noexcept;            // 13
    virtual void programChange(int16_t channel, int16_t program) noexcept;       // 14
    virtual void controlChange(int16_t channel, int16_t controller,
                               int16_t value) noexcept; // 15

    // Chooses the voice for a new note and moves it to the head of the
    // sounding list: null only when the manager has no voices.
    virtual Voice* allocateVoice(int16_t channel, int16_t key) noexcept; // 16
    // Returns a sounding voice to the free list; anything else is ignored.
    virtual void freeVoice(Voice* voice) noexcept; // 17

    // --- set-up and user interface (serialised with the audio thread) ------
    // Takes ownership of a constructed voice (set-up only). Null or a voice
    // that already belongs to a manager is ignored.
    void addVoice(Voice* voice);
    // Frees every sounding voice that is not Idle.
    void freeAllVoices() noexcept;
    // The owner's way to add two neighbouring voices in one pass over their
    // buses: render offers it each pair of sounding neighbours whose block
    // neither starts nor ends inside the block; it answers false, changing
    // nothing, to have them rendered one after the other. Only the owner
    // knows what its voices are (DrumVoice::renderPair); none by default.
    using PairRenderer = bool (*)(Voice* first, Voice* second, float** outputs,
                                  int32_t frames) noexcept;
    void setPairRenderer(PairRenderer renderer) noexcept { pairRenderer_ = renderer; }

    // --- read-only views ---------------------------------------------------
    int32_t capacity() const noexcept { return capacity_; }
    int32_t soundingCount() const noexcept { return soundingCount_; }
    Voice* freeList() const noexcept { return freeList_; }
    Voice* soundingHead() const noexcept { return soundingHead_; } // newest
    Voice* soundingTail() const noexcept { return soundingTail_; } // oldest
    EffectBase* owner() const noexcept { return owner_; }
    // Null for a channel outside 0..15.
    const ChannelState* channelState(int32_t channel) const noexcept;

  private:
    enum : int32_t { kNoStatus = 0 };

    // Allocation policy, in the order allocateVoice applies it.
    void releaseRetriggeredNotes(int32_t channel, int32_t key) noexcept;
    void stealOldestVoice() noexcept;
    Voice* takeFreeVoice() noexcept;
    Voice* takeOverOldestVoice() noexcept;

    // Sends release(0.0): a voice that keeps sounding is marked released, one
    // that refuses is freed. Answers whether it still sounds.
    bool releaseVoice(Voice* voice) noexcept;
    void renderVoice(Voice* voice, float** inputs, float** outputs, int32_t frames) noexcept;
    bool renderedAsPair(Voice* first, Voice* second, float** outputs, int32_t frames) noexcept;
    void unlinkSounding(Voice* voice) noexcept;
    void pushSoundingFront(Voice* voice) noexcept;
    int32_t bufferCount(bool outputs) const noexcept;
    void dataByte(int32_t byte) noexcept;

    ChannelState channels_[kMidiChannelCount];
    Voice* freeList_ = nullptr;
    Voice* soundingHead_ = nullptr;
    Voice* soundingTail_ = nullptr;
    EffectBase* owner_;
    int32_t fixedInputs_ = 0; // the buffer counts when there is no owner
    int32_t fixedOutputs_ = 0;
    int32_t capacity_ = 0;
    int32_t soundingCount_ = 0;
    PairRenderer pairRenderer_ = nullptr;

    // MIDI parser
    int32_t pendingDelta_ = 0;
    int32_t runningStatus_ = kNoStatus; // status with the channel bits cleared
    int32_t currentChannel_ = 0;
    int32_t firstData_ = 0;
    bool awaitingSecond_ = false;

    int32_t iterationIndex_ = 0;

    VoiceManager(const VoiceManager&) = delete;
    VoiceManager& operator=(const VoiceManager&) = delete;
};
