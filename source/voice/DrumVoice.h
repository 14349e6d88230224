// A voice that plays one sample zone of one pad, as a one-shot.
//
// At note start it looks its zone up in the engine's key map, works out
// its two gains from the velocity, the channel volume, the kit's master and
// pad parameters and the zone's own gains, takes its output from the pad's Out
// parameter and its playback rate from the pad's Tune parameter, and joins the
// zone's voice group. It then adds the zone's samples into the outputs until
// they run out. A note-off does not shorten it; asked to give way, it fades out
// from its next frame over 64 frames (fewer when its sample ends sooner), by
// the same step at every frame whatever blocks the fade is rendered in.
//
// Threads: every operation runs on the audio side (the manager's event
// delivery and rendering); nothing allocates, locks or waits.
//
// Slot numbers: `// n` (or `// slot n`) beside a virtual operation is its
// place in the root class's order of virtual operations, counted from 0.
// Derived classes keep that order: an override carries the number of the
// slot it fills, new operations take the next numbers, nothing goes between.
#pragma once

#include <cstdint>

#include "voice/PitchedSteps.h"
#include "voice/Voice.h"

class DrumEngine;
struct GroupEntry;
struct KitMap;
struct SampleZone;

constexpr int32_t kFadeFrames = 64;

class DrumVoice : public Voice {
  public:
    explicit DrumVoice(DrumEngine* engine) noexcept;

    void noteOn(int32_t key, double velocityLevel) noexcept override;               // 1
    bool release(double value) noexcept override;                                   // 2
    bool steal() noexcept override;                                                 // 3
    void onFree() noexcept override;                                                // 4
    void render(float** inputs, float** outputs, int32_t frames) noexcept override; // 11

    // Two drum voices' next `frames` frames into `outputs` in one pass over
    // their buses, where both are plain runs (unpitched, not fading, playing
    // on past the block) onto the same buses: every bus sample gets the first
    // voice's share and then the second's, exactly as rendering one after the
    // other gives it. Answers false, changing nothing, otherwise. For the
    // voice manager (setPairRenderer), whose voices must all be drum voices.
    // Measured on a dense render of plain mono hits, the whole process takes
    // 4 to 11 % less CPU than with the voices added one by one.
    static bool renderPair(Voice* first, Voice* second, float** outputs, int32_t frames) noexcept;

    // Read-only views for tests and the editor. The zone is the one that
    // plays: a set's member, or the key map's zone itself.
    const SampleZone* zone() const noexcept { return zone_; }
    // The kit whose zone the note plays.
    const KitMap* kitMap() const noexcept { return kitMap_; }
    int32_t outputIndex() const noexcept { return outputIndex_; }
    double playbackRate() const noexcept { return playbackRate_; }
    bool pitched() const noexcept { return pitched_; }
    float sampleGainLeft() const noexcept { return sampleGainLeft_; }
    float sampleGainRight() const noexcept { return sampleGainRight_; }
    int32_t framesRemaining() const noexcept { return framesRemaining_; }
    int32_t fadeRemaining() const noexcept { return fadeRemaining_; }
    const GroupEntry* groupEntry() const noexcept { return groupEntry_; }

  private:
    void finishNote() noexcept;
    void leaveGroup() noexcept;
    void fadeRender(float* left, float* right, int32_t frames) noexcept;
    bool playsPlainRun(int32_t frames) const noexcept;

    // The playing loops; `right` is `left` on a mono bus. The pitched one
    // answers the number of frames it rendered.
    int32_t renderPitched(float* left, float* right, int32_t frames) noexcept;
    void renderUnpitched(float* left, float* right, int32_t frames) noexcept;

    DrumEngine* engine_;
    double position_ = 0.0;
    pitched::ExactRun run_; // what is left of the current run of exact steps
    double playbackRate_ = 0.0;
    float sampleGainLeft_ = 1.0f; // fall to 0 during a fade
    float sampleGainRight_ = 1.0f;
    const SampleZone* zone_ = nullptr;
    const KitMap* kitMap_ = nullptr;
    const float* cursor_ = nullptr;
    GroupEntry* groupEntry_ = nullptr;
    int32_t outputIndex_ = 0;
    int32_t framesRemaining_ = 0;
    int32_t framesTotal_ = 0;
    int32_t pad_ = 0;
    int32_t group_ = 0; // the key map zone's voice group
    int32_t fadeRemaining_ = 0;
    double fadeStepLeft_ = 0.0; // taken off the gains at every frame of a fade
    double fadeStepRight_ = 0.0;
    bool pitched_ = false;
    bool stereo_ = false;
};
