#include "voice/DrumVoice.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "Common/VectorSupport.h"
#include "instrument/DrumEngine.h"
#include "samples/SampleZone.h"
#include "voice/VoiceGroup.h"

DrumVoice::DrumVoice(DrumEngine* engine) noexcept : Voice(nullptr, 0), engine_(engine) {
    leftGain = 1.0;
    rightGain = 1.0;
}

void DrumVoice::noteOn(int32_t noteKey, double noteVelocityLevel) noexcept {
    KitMap* kit = engine_->kitMap();
    const SampleZone* cell = kit->zoneAt(noteKey, velocity);
    if (engine_->loadingCounter() != 0 || cell == nullptr || cell->pad < 0 ||
        cell->pad >= kPadCount || cell->samples == nullptr) {
        zone_ = nullptr;
        state = VoiceState::Finished;
        return;
    }
    // A set's member brings its sample and gains; pad and group stay the
    // leader's, so that the set plays, lights and chokes as one pad.
    const SampleZone* found =
        cell->set != nullptr ? cell->set->pick(&kit->alternativeRandom) : cell;

    zone_ = found;
    kitMap_ = kit;
    position_ = 0.0;
    run_ = pitched::ExactRun();
    framesTotal_ = found->frameCount & ~1;
    framesRemaining_ = framesTotal_;
    cursor_ = found->samples;
    stereo_ = found->stereo;
    groupEntry_ = nullptr;
    pad_ = cell->pad;
    group_ = cell->group;

    // Every parameter of the note is read once, here.
    const double sensitivity = engine_->kitValue(kParamVelocity);
    const double level = volume * ((1.0 - sensitivity) * 0.5 + sensitivity * noteVelocityLevel);
    leftGain = engine_->padGain(pad_, false) * level;
    rightGain = engine_->padGain(pad_, true) * level;
    sampleGainLeft_ = static_cast<float>(found->gainLeft * leftGain);
    sampleGainRight_ = static_cast<float>(found->gainRight * rightGain);

    pitched_ = false;
    // Limited before the conversion: a host may send any float, and a value
    // outside the int range (or NaN) has no integer part to take.
    const float output = engine_->kitValue(kParamPadOutput + pad_) * 5.0f;
    outputIndex_ = output >= 5.0f ? 5 : output >= 0.0f ? static_cast<int32_t>(output) : 0;

    // The kit keeps whatever value the host sent; the rate formulas are only
    // meaningful for 0..1 (a tune below -0.4 would read backwards from the
    // sample's start, a huge one past any index), so the tune is held there.
    double tune = engine_->kitValue(kParamPadTune + pad_);
    if (tune < 0.0)
        tune = 0.0;
    else if (tune > 1.0)
        tune = 1.0;
    playbackRate_ = tune;
    if (tune <= 0.4) {
        pitched_ = true;
        playbackRate_ = tune * 2.5 * 0.5 + 0.5;
    } else if (tune >= 0.6) {
        pitched_ = true;
        playbackRate_ = (tune - 0.6) * 2.5 * 1.15 + 1.0;
    }

    if (cell->groupLimit != 0)
        if (VoiceGroup* group = engine_->voiceGroup(group_))
            groupEntry_ = group->join(this);
}

bool DrumVoice::release(double) noexcept {
    if (engine_->loadingCounter() == 0)
        return true; // one-shot: plays on to its end
    leaveGroup();
    return false;
}

// The fade's length and steps are fixed here, so that it has one shape
// however the blocks split it. A voice already fading (asked by the manager
// and then by its group, or the other way round) keeps its fade.
bool DrumVoice::steal() noexcept {
    if (stealing)
        return true;
    fadeRemaining_ = framesRemaining_ < kFadeFrames ? framesRemaining_ : kFadeFrames;
    if (fadeRemaining_ > 0) {
        fadeStepLeft_ = (1.0 / fadeRemaining_) * sampleGainLeft_;
        fadeStepRight_ = (1.0 / fadeRemaining_) * sampleGainRight_;
    }
    stealing = true;
    return true;
}

void DrumVoice::onFree() noexcept {
    if (state != VoiceState::Sounding)
        return;
    engine_->setPadSounding(pad_, false);
    leaveGroup();
}

void DrumVoice::leaveGroup() noexcept {
    if (groupEntry_ == nullptr)
        return;
    if (VoiceGroup* group = engine_->voiceGroup(group_))
        group->leave(groupEntry_);
    groupEntry_ = nullptr;
}

void DrumVoice::finishNote() noexcept {
    engine_->setPadSounding(pad_, false);
    state = VoiceState::Finished;
    stealing = false;
    leaveGroup();
}

void DrumVoice::render(float**, float** outputs, int32_t frames) noexcept {
    if (frames <= 0)
        return;
    if (zone_ == nullptr) {
        finishNote();
        return;
    }
    engine_->setPadSounding(pad_, true);

    float* left = outputs[outputIndex_];
    float* right = outputIndex_ < 2 ? outputs[outputIndex_ + 1] : left;

    if (stealing) {
        fadeRender(left, right, frames);
        return;
    }
    if (pitched_) {
        if (renderPitched(left, right, frames) < frames)
            finishNote();
        return;
    }
    const int32_t count = frames < framesRemaining_ ? frames : framesRemaining_;
    framesRemaining_ -= count;
    renderUnpitched(left, right, count);
    if (framesRemaining_ <= 0)
        finishNote();
}

namespace {

// The adding loops. `left` and `right` are different buffers (a stereo bus)
// or one (a mono bus); `Stride` steps through interleaved samples. Every
// output sample gets the same operations in the same order as a plain
// frame-by-frame loop gives it: a mono bus adds the left share, then the
// right one. The compiler vectorises them across frames, which never
// reassociates, so every width gives the same bits.
template <int32_t Stride>
[[gnu::always_inline]] inline void addToTwoBuses(float* __restrict left, float* __restrict right,
                                                 const float* __restrict samples, float gainL,
                                                 float gainR, int32_t frames) noexcept {
    for (int32_t f = 0; f < frames; ++f) {
        left[f] += samples[Stride * f] * gainL;
        right[f] += samples[Stride * f + Stride - 1] * gainR;
    }
}

template <int32_t Stride>
[[gnu::always_inline]] inline void addToOneBus(float* __restrict bus,
                                               const float* __restrict samples, float gainL,
                                               float gainR, int32_t frames) noexcept {
    for (int32_t f = 0; f < frames; ++f)
        bus[f] = bus[f] + samples[Stride * f] * gainL + samples[Stride * f + Stride - 1] * gainR;
}

TAMO_VECTOR_CLONES void addSamples(float* left, float* right, const float* data, bool stereo,
                                   float gainL, float gainR, int32_t frames) noexcept {
    if (left == right) {
        if (stereo)
            addToOneBus<2>(left, data, gainL, gainR, frames);
        else
            addToOneBus<1>(left, data, gainL, gainR, frames);
    } else if (stereo) {
        addToTwoBuses<2>(left, right, data, gainL, gainR, frames);
    } else {
        addToTwoBuses<1>(left, right, data, gainL, gainR, frames);
    }
}

// Two voices' runs onto the same buses in one pass: each bus sample gets the
// first voice's additions, then the second's, as two passes give it.
// `FirstStride` and `SecondStride` step through each voice's samples.
template <int32_t FirstStride, int32_t SecondStride>
[[gnu::always_inline]] inline void
addRunsToTwoBuses(float* __restrict left, float* __restrict right, const float* __restrict first,
                  const float* __restrict second, float firstL, float firstR, float secondL,
                  float secondR, int32_t frames) noexcept {
    for (int32_t f = 0; f < frames; ++f) {
        left[f] = left[f] + first[FirstStride * f] * firstL + second[SecondStride * f] * secondL;
        right[f] = right[f] + first[FirstStride * f + FirstStride - 1] * firstR +
                   second[SecondStride * f + SecondStride - 1] * secondR;
    }
}

template <int32_t FirstStride, int32_t SecondStride>
[[gnu::always_inline]] inline void
addRunsToOneBus(float* __restrict bus, const float* __restrict first,
                const float* __restrict second, float firstL, float firstR, float secondL,
                float secondR, int32_t frames) noexcept {
    for (int32_t f = 0; f < frames; ++f)
        bus[f] = bus[f] + first[FirstStride * f] * firstL +
                 first[FirstStride * f + FirstStride - 1] * firstR +
                 second[SecondStride * f] * secondL +
                 second[SecondStride * f + SecondStride - 1] * secondR;
}

template <int32_t FirstStride, int32_t SecondStride>
[[gnu::always_inline]] inline void
addRunsOf(float* left, float* right, const float* first, const float* second, float firstL,
          float firstR, float secondL, float secondR, int32_t frames) noexcept {
    if (left == right)
        addRunsToOneBus<FirstStride, SecondStride>(left, first, second, firstL, firstR, secondL,
                                                   secondR, frames);
    else
        addRunsToTwoBuses<FirstStride, SecondStride>(left, right, first, second, firstL, firstR,
                                                     secondL, secondR, frames);
}

TAMO_VECTOR_CLONES void addRuns(float* left, float* right, const float* first, bool firstStereo,
                                float firstL, float firstR, const float* second, bool secondStereo,
                                float secondL, float secondR, int32_t frames) noexcept {
    if (firstStereo && secondStereo)
        addRunsOf<2, 2>(left, right, first, second, firstL, firstR, secondL, secondR, frames);
    else if (firstStereo)
        addRunsOf<2, 1>(left, right, first, second, firstL, firstR, secondL, secondR, frames);
    else if (secondStereo)
        addRunsOf<1, 2>(left, right, first, second, firstL, firstR, secondL, secondR, frames);
    else
        addRunsOf<1, 1>(left, right, first, second, firstL, firstR, secondL, secondR, frames);
}

// The pitched loops: frame f plays the sample frame at the whole part of
// the position (units + f * unitsPerStep) / 2^shift. The compiler would
// load scattered picks one at a time, or gather them slowly, so each vector
// of eight picks is put together in a register (a store of single picks read
// back as one vector would wait for the stores) by one of the two pickers
// below, then added as the plain loops add: the same operations on each
// sample, in the same order.
using Floats8 = float __attribute__((vector_size(32)));
using Lanes8 = int32_t __attribute__((vector_size(32)));
using Units4 = uint64_t __attribute__((vector_size(32)));
using Pairs4 = double __attribute__((vector_size(32)));

// Lanes picked from one vector of eight, or from two as one of sixteen, as
// GCC's vector shuffles pick them. Clang (which builds the fuzz targets) has
// shuffles with constant lanes only; there each lane is picked in turn.
// Vectors go by reference, so no call passes one in registers.
template <typename Vector>
[[gnu::always_inline]] inline void pickLanes(const Vector& a, const Lanes8& lanes,
                                             Vector& picked) noexcept {
#if defined(__clang__)
    for (int32_t j = 0; j < 8; ++j)
        picked[j] = a[lanes[j] & 7];
#else
    picked = __builtin_shuffle(a, lanes);
#endif
}
template <typename Vector>
[[gnu::always_inline]] inline void pickLanes(const Vector& a, const Vector& b, const Lanes8& lanes,
                                             Vector& picked) noexcept {
#if defined(__clang__)
    for (int32_t j = 0; j < 8; ++j) {
        const int32_t lane = lanes[j] & 15;
        picked[j] = lane < 8 ? a[lane] : b[lane - 8];
    }
#else
    picked = __builtin_shuffle(a, b, lanes);
#endif
}

// Picks loaded one by one, a stereo frame as one pair. Four positions
// advance side by side, each by four steps, so that the loads do not wait on
// one another through one chain of additions.
template <int32_t Stride> class ScatteredPicks {
  public:
    ScatteredPicks(const float* data, uint64_t units, uint64_t unitsPerStep, int32_t shift) noexcept
        : data_(data), units_{units, units + unitsPerStep, units + 2 * unitsPerStep,
                              units + 3 * unitsPerStep},
          unitsPerFour_(4 * unitsPerStep), shift_(shift) {}

    [[gnu::always_inline]] void next(int32_t, Floats8& left, Floats8& right) noexcept {
        if constexpr (Stride == 1) {
#pragma GCC unroll 8
            for (int32_t j = 0; j < 8; ++j) {
                left[j] = data_[units_[j & 3] >> shift_];
                units_[j & 3] += unitsPerFour_;
            }
            right = left;
        } else {
            // Frames 0, 1, 4, 5 into one vector and 2, 3, 6, 7 into another,
            // so that one shuffle within each 128-bit half parts the sides.
            Pairs4 first;
            Pairs4 second;
#pragma GCC unroll 8
            for (int32_t j = 0; j < 8; ++j) {
                double pair;
                std::memcpy(&pair, data_ + 2 * (units_[j & 3] >> shift_), sizeof pair);
                units_[j & 3] += unitsPerFour_;
                const int32_t slot = (j & 1) | (j >> 2) << 1;
                if (j & 2)
                    second[slot] = pair;
                else
                    first[slot] = pair;
            }
            const auto a = reinterpret_cast<Floats8>(first);
            const auto b = reinterpret_cast<Floats8>(second);
            pickLanes(a, b, Lanes8{0, 2, 8, 10, 4, 6, 12, 14}, left);
            pickLanes(a, b, Lanes8{1, 3, 9, 11, 5, 7, 13, 15}, right);
        }
    }

  private:
    const float* data_;
    uint64_t units_[4];
    uint64_t unitsPerFour_;
    int32_t shift_;
};

// Mono picks out of a window of the sample: eight picks at a step of at
// most 1 lie within 8 frames from the first, at a step of at most 15/7
// within 16, so one or two loads and a lane permutation give all eight. The
// caller makes sure the last window ends inside the sample. Measured on
// AVX2, a mono pitched voice renders 1.5 to 1.8 times as fast as with
// scattered picks, and a dense pitched render costs about a tenth less.
template <int32_t Window> class WindowPicks {
  public:
    WindowPicks(const float* data, uint64_t units, uint64_t unitsPerStep, int32_t shift) noexcept
        : data_(data), units_(units), unitsPerStep_(unitsPerStep),
          shift_(shift), low_{units, units + unitsPerStep, units + 2 * unitsPerStep,
                              units + 3 * unitsPerStep},
          high_(low_ + 4 * unitsPerStep) {}

    [[gnu::always_inline]] void next(int32_t f, Floats8& left, Floats8& right) noexcept {
        const uint64_t first = (units_ + static_cast<uint64_t>(f) * unitsPerStep_) >> shift_;
        // The picks' frames are below 2^31: their low halves, in order, are
        // the even 32-bit lanes of the two vectors (the processor is
        // little-endian).
        const auto lowFrames = reinterpret_cast<Lanes8>(low_ >> shift_);
        const auto highFrames = reinterpret_cast<Lanes8>(high_ >> shift_);
        low_ += 8 * unitsPerStep_;
        high_ += 8 * unitsPerStep_;
        Lanes8 offsets;
        pickLanes(lowFrames, highFrames, Lanes8{0, 2, 4, 6, 8, 10, 12, 14}, offsets);
        offsets -= static_cast<int32_t>(first);
        Floats8 window;
        std::memcpy(&window, data_ + first, sizeof window);
        if constexpr (Window == 8) {
            pickLanes(window, offsets, left);
        } else {
            Floats8 following;
            std::memcpy(&following, data_ + first + 8, sizeof following);
            pickLanes(window, following, offsets, left);
        }
        right = left;
    }

  private:
    const float* data_;
    uint64_t units_;
    uint64_t unitsPerStep_;
    int32_t shift_;
    Units4 low_;
    Units4 high_;
};

template <int32_t Stride, bool OneBus, typename Picks>
[[gnu::always_inline]] inline void addPickedOf(float* left, float* right,
                                               const float* __restrict data, uint64_t units,
                                               uint64_t unitsPerStep, int32_t shift, float gainL,
                                               float gainR, int32_t frames) noexcept {
    Picks picks(data, units, unitsPerStep, shift);
    int32_t f = 0;
    for (; f + 8 <= frames; f += 8) {
        Floats8 pickedLeft;
        Floats8 pickedRight;
        picks.next(f, pickedLeft, pickedRight);
        Floats8 bus;
        std::memcpy(&bus, left + f, sizeof bus);
        if (OneBus) {
            bus = bus + pickedLeft * gainL + pickedRight * gainR;
        } else {
            bus += pickedLeft * gainL;
            Floats8 other;
            std::memcpy(&other, right + f, sizeof other);
            other += pickedRight * gainR;
            std::memcpy(right + f, &other, sizeof other);
        }
        std::memcpy(left + f, &bus, sizeof bus);
    }
    for (units += static_cast<uint64_t>(f) * unitsPerStep; f < frames; ++f) {
        const float* frame = data + Stride * (units >> shift);
        units += unitsPerStep;
        if (OneBus) {
            left[f] = left[f] + frame[0] * gainL + frame[Stride - 1] * gainR;
        } else {
            left[f] += frame[0] * gainL;
            right[f] += frame[Stride - 1] * gainR;
        }
    }
}

template <int32_t Stride, typename Picks>
[[gnu::always_inline]] inline void
addPickedWith(float* left, float* right, const float* data, uint64_t units, uint64_t unitsPerStep,
              int32_t shift, float gainL, float gainR, int32_t frames) noexcept {
    if (left == right)
        addPickedOf<Stride, true, Picks>(left, left, data, units, unitsPerStep, shift, gainL, gainR,
                                         frames);
    else
        addPickedOf<Stride, false, Picks>(left, right, data, units, unitsPerStep, shift, gainL,
                                          gainR, frames);
}

// The window the picks of a run fit in, 8 or 16 frames, where the last one
// ends inside the sample's `end` frames; 0 where no window serves, or where
// the processor has no lane permutation (the build makes no copy for one
// that has).
int32_t windowFrames(uint64_t units, uint64_t unitsPerStep, int32_t shift, int32_t frames,
                     int32_t end) noexcept {
#ifdef TAMO_HAS_VECTOR_CLONES
    if (frames <= 0)
        return 0;
    const uint64_t lastFrame = (units + uint64_t(frames - 1) * unitsPerStep) >> shift;
    if (unitsPerStep <= uint64_t(1) << shift && lastFrame + 8 <= uint64_t(end))
        return 8;
    if (7 * unitsPerStep <= uint64_t(15) << shift && lastFrame + 16 <= uint64_t(end))
        return 16;
#else
    (void)units, (void)unitsPerStep, (void)shift, (void)frames, (void)end;
#endif
    return 0;
}

TAMO_VECTOR_CLONES void addPicked(float* left, float* right, const float* data, bool stereo,
                                  uint64_t units, uint64_t unitsPerStep, int32_t shift, float gainL,
                                  float gainR, int32_t frames, int32_t end) noexcept {
    if (stereo)
        return addPickedWith<2, ScatteredPicks<2>>(left, right, data, units, unitsPerStep, shift,
                                                   gainL, gainR, frames);
    switch (windowFrames(units, unitsPerStep, shift, frames, end)) {
    case 8:
        return addPickedWith<1, WindowPicks<8>>(left, right, data, units, unitsPerStep, shift,
                                                gainL, gainR, frames);
    case 16:
        return addPickedWith<1, WindowPicks<16>>(left, right, data, units, unitsPerStep, shift,
                                                 gainL, gainR, frames);
    default:
        return addPickedWith<1, ScatteredPicks<1>>(left, right, data, units, unitsPerStep, shift,
                                                   gainL, gainR, frames);
    }
}

// Steps asked of a run: as many as its binade allows.
constexpr int32_t kLongestRun = 1 << 30;

} // namespace

// The position is never interpolated: the sample at the truncated position is
// used. Answers fewer than `frames` when the sample ran out. A run of exact
// steps goes to the vector loops, which count the position in whole units;
// the frames in between step one at a time.
int32_t DrumVoice::renderPitched(float* left, float* right, int32_t frames) noexcept {
    const float* data = zone_->samples;
    const int32_t stride = stereo_ ? 2 : 1;
    const int32_t rightChannel = stereo_ ? 1 : 0;
    const float gainL = sampleGainLeft_;
    const float gainR = sampleGainRight_;
    int32_t f = 0;
    while (f < frames) {
        // A run lasts to the top of the position's binade, over many blocks.
        if (run_.steps <= 1)
            run_ = pitched::exactRun(position_, playbackRate_, kLongestRun);
        if (run_.steps <= 1) {
            const auto i = static_cast<int32_t>(position_);
            if (i >= framesTotal_)
                return f;
            left[f] += data[stride * i] * gainL;
            right[f] += data[stride * i + rightChannel] * gainR;
            position_ += playbackRate_;
            ++f;
            continue;
        }
        const int32_t steps = run_.steps < frames - f ? run_.steps : frames - f;
        // Mostly the whole block lies before the end: one test in units.
        const uint64_t lastUnits =
            run_.units + static_cast<uint64_t>(steps - 1) * run_.unitsPerStep;
        const int32_t count =
            (lastUnits >> run_.unitShift) < static_cast<uint64_t>(framesTotal_)
                ? steps
                : pitched::framesBeforeEnd(position_, run_.step, steps, framesTotal_);
        addPicked(left + f, right + f, data, stereo_, run_.units, run_.unitsPerStep, run_.unitShift,
                  gainL, gainR, count, framesTotal_);
        position_ += static_cast<double>(count) * run_.step;
        run_.units += static_cast<uint64_t>(count) * run_.unitsPerStep;
        run_.steps -= count;
        f += count;
        if (count < steps)
            return f;
    }
    return frames;
}

// Whether render would add the next `frames` frames as one run of samples
// at constant gains, and the note go on to the block's end at least.
bool DrumVoice::playsPlainRun(int32_t frames) const noexcept {
    return zone_ != nullptr && !stealing && !pitched_ && frames > 0 && framesRemaining_ >= frames;
}

bool DrumVoice::renderPair(Voice* firstVoice, Voice* secondVoice, float** outputs,
                           int32_t frames) noexcept {
    auto* first = static_cast<DrumVoice*>(firstVoice);
    auto* second = static_cast<DrumVoice*>(secondVoice);
    if (!first->playsPlainRun(frames) || !second->playsPlainRun(frames) ||
        first->outputIndex_ != second->outputIndex_)
        return false;
    float* left = outputs[first->outputIndex_];
    float* right = first->outputIndex_ < 2 ? outputs[first->outputIndex_ + 1] : left;
    addRuns(left, right, first->cursor_, first->stereo_, first->sampleGainLeft_,
            first->sampleGainRight_, second->cursor_, second->stereo_, second->sampleGainLeft_,
            second->sampleGainRight_, frames);
    for (DrumVoice* voice : {first, second}) {
        voice->engine_->setPadSounding(voice->pad_, true);
        voice->framesRemaining_ -= frames;
        voice->cursor_ += (voice->stereo_ ? 2 : 1) * frames;
        if (voice->framesRemaining_ <= 0)
            voice->finishNote();
    }
    return true;
}

void DrumVoice::renderUnpitched(float* left, float* right, int32_t frames) noexcept {
    const float* data = cursor_;
    addSamples(left, right, data, stereo_, sampleGainLeft_, sampleGainRight_, frames);
    cursor_ = data + (stereo_ ? 2 : 1) * frames;
}

// The gains fall linearly to 0 over the frames left in the fade, the block or
// the sample, whichever ends first; then the note ends.
void DrumVoice::fadeRender(float* left, float* right, int32_t frames) noexcept {
    int32_t count = frames;
    if (fadeRemaining_ < count)
        count = fadeRemaining_;
    if (framesRemaining_ < count)
        count = framesRemaining_;
    if (count > 0) {
        const double stepL = fadeStepLeft_;
        const double stepR = fadeStepRight_;
        if (pitched_) {
            run_ = pitched::ExactRun(); // the fade steps one frame at a time
            const float* data = zone_->samples;
            for (int32_t f = 0; f < count; ++f) {
                const auto i = static_cast<int32_t>(position_);
                if (i >= framesTotal_)
                    break;
                if (stereo_) {
                    left[f] += data[2 * i] * sampleGainLeft_;
                    right[f] += data[2 * i + 1] * sampleGainRight_;
                } else {
                    left[f] += data[i] * sampleGainLeft_;
                    right[f] += data[i] * sampleGainRight_;
                }
                position_ += playbackRate_;
                sampleGainLeft_ = static_cast<float>(sampleGainLeft_ - stepL);
                sampleGainRight_ = static_cast<float>(sampleGainRight_ - stepR);
            }
        } else {
            const float* data = cursor_;
            const int32_t stride = stereo_ ? 2 : 1;
            const int32_t rightChannel = stereo_ ? 1 : 0;
            for (int32_t f = 0; f < count; ++f) {
                left[f] += data[0] * sampleGainLeft_;
                right[f] += data[rightChannel] * sampleGainRight_;
                data += stride;
                sampleGainLeft_ = static_cast<float>(sampleGainLeft_ - stepL);
                sampleGainRight_ = static_cast<float>(sampleGainRight_ - stepR);
            }
            cursor_ = data;
        }
    }
    fadeRemaining_ -= count;
    framesRemaining_ -= count;
    if (fadeRemaining_ <= 0 || framesRemaining_ <= 0)
        finishNote();
}
