// Base class of every voice the VoiceManager plays.
//
// The manager owns its voices once they are added, keeps each one in exactly
// one of its two lists and calls the virtual operations below. The base
// operations do nothing; only derived voices are created.
//
// Threads: every virtual operation is called from the audio side (event
// delivery or rendering), so overrides must not allocate, lock or wait.
//
// Slot numbers: `// n` (or `// slot n`) beside a virtual operation is its
// place in the root class's order of virtual operations, counted from 0.
// Derived classes keep that order: an override carries the number of the
// slot it fills, new operations take the next numbers, nothing goes between.
#pragma once

#include <cstdint>

class EffectBase;
class VoiceManager;

enum class VoiceState : int32_t {
    Idle = 0,     // in the manager's free list
    Sounding = 1, // playing a note
    Finished = 2, // the note has ended; the manager frees the voice next pass
};

class Voice {
  public:
    // `owner` is the manager's owner; drum voices use channel 0.
    Voice(EffectBase* owner, int32_t channel) noexcept;

    virtual ~Voice(); // 0

    // Starts the note whose key, velocity and channel values the manager has
    // just stored. Setting state to Finished tells the manager that there is
    // nothing to play; it then frees the voice at once.
    virtual void noteOn(int32_t key, double velocityLevel) noexcept; // 1
    // A note-off, retrigger or all-notes-off. `value` is always 0.0. Answer
    // true to keep sounding, false to be freed at once.
    virtual bool release(double value) noexcept; // 2
    // The voice is asked to give up its slot. Answer true when it will end by
    // itself (fade out), false to be freed at once.
    virtual bool steal() noexcept; // 3
    // Called just before the voice returns to the free list or is taken over.
    virtual void onFree() noexcept;                                             // 4
    virtual void volumeChanged(double value) noexcept;                          // 5
    virtual void panChanged(double value) noexcept;                             // 6
    virtual void pitchBendChanged(double value) noexcept;                       // 7
    virtual void modulationChanged(double value) noexcept;                      // 8
    virtual void controllerChanged(int32_t controller, int32_t value) noexcept; // 9
    virtual void reservedUpdate(double value) noexcept;                         // 10, never called
    // Adds `frames` frames into `outputs`; a count of 0 or less must change
    // nothing. The manager has already moved the buffer pointers to the frame
    // where this voice starts.
    virtual void render(float** inputs, float** outputs, int32_t frames) noexcept; // 11

    // The manager's view of the note. Written by the manager at note-on and by
    // the channel messages; derived voices read them and set the gains.
    double volume = 0.75;       // channel volume at note-on, 0..1
    double pan = 0.5;           // channel pan at note-on, 0..1
    double velocityLevel = 0.5; // velocity / 127
    double pitchBend = 0.0;     // -1..+1
    double modulation = 0.0;    // 0..1
    double leftGain = 0.5;
    double rightGain = 0.5;

    // Position in the manager's sounding or free list; only the manager
    // changes these.
    Voice* next = nullptr;
    Voice* previous = nullptr;

    VoiceManager* manager = nullptr;
    EffectBase* owner;
    int32_t key = 54;
    int32_t channel;
    int32_t startOffset = 0;   // frames into the next block; 0 = from its start
    int32_t releaseOffset = 0; // frames into the next block; 0 = none pending
    int32_t velocity = 0;
    VoiceState state = VoiceState::Idle;
    bool released = false; // a note-off or retrigger reached this note
    bool stealing = false; // asked to give up its slot, fading out

  private:
    friend class VoiceManager;
    // True while the voice is linked into the manager's sounding list, so that
    // a stray freeVoice cannot unlink a voice twice.
    bool inSoundingList_ = false;

    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;
};
