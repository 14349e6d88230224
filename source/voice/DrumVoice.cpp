#include "voice/DrumVoice.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) && !defined(_WIN32)
#include <immintrin.h>
#endif

#include "Common/VectorSupport.h"
#include "instrument/DrumEngine.h"
#include "samples/SampleZone.h"
#include "voice/StereoFrames.h"
#include "voice/VoiceGroup.h"

DrumVoice::DrumVoice(DrumEngine* engine) noexcept : Voice(nullptr, 0), engine_(engine) {
    leftGain = 1.0;
    rightGain = 1.0;
}

void DrumVoice::noteOn(int32_t noteKey, double noteVelocityLevel) noexcept {
    const SampleZone* cell = engine_->zoneAt(noteKey, velocity);
    if (engine_->loadingCounter() != 0 || cell == nullptr || cell->pad < 0 ||
        cell->pad >= kPadCount || cell->samples == nullptr) {
        zone_ = nullptr;
        state = VoiceState::Finished;
        return;
    }
    // A set's member brings its sample and gains; pad and group stay the
    // leader's, so that the set plays, lights and chokes as one pad.
    const SampleZone* found =
        cell->set != nullptr ? cell->set->pick(engine_->alternativeRandom()) : cell;

    zone_ = found;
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

// Unpitched samples over the whole block, neither fading nor ending before
// its last frame: render would add them with addSamplesFast.
bool DrumVoice::plainRun(float** outputs, int32_t frames, PlainRun* run) noexcept {
    if (zone_ == nullptr || stealing || pitched_ || frames <= 0 || framesRemaining_ < frames)
        return false;
    run->left = outputs[outputIndex_];
    run->right = outputIndex_ < 2 ? outputs[outputIndex_ + 1] : run->left;
    run->samples = cursor_;
    run->stereo = stereo_;
    run->gainLeft = sampleGainLeft_;
    run->gainRight = sampleGainRight_;
    return true;
}

void DrumVoice::plainRunDone(int32_t frames) noexcept {
    engine_->setPadSounding(pad_, true);
    framesRemaining_ -= frames;
    cursor_ += (stereo_ ? 2 : 1) * frames;
    if (framesRemaining_ <= 0)
        finishNote();
}

namespace {

// The adding loops. `left` and `right` are different buffers (a stereo bus)
// or one (a mono bus); `Stride` steps through interleaved samples. Every
// output sample gets the same operations in the same order as a plain
// frame-by-frame loop gives it: a mono bus adds the left share, then the
// right one. They are inlined into an entry point per instruction set below.
template <int32_t Stride>
[[gnu::always_inline]] inline void addToTwoBuses(float* __restrict left, float* __restrict right,
                                                 const float* __restrict leftSamples,
                                                 const float* __restrict rightSamples, float gainL,
                                                 float gainR, int32_t frames) noexcept {
    for (int32_t f = 0; f < frames; ++f) {
        left[f] += leftSamples[Stride * f] * gainL;
        right[f] += rightSamples[Stride * f] * gainR;
    }
}

template <int32_t Stride>
[[gnu::always_inline]] inline void addToOneBus(float* __restrict bus,
                                               const float* __restrict leftSamples,
                                               const float* __restrict rightSamples, float gainL,
                                               float gainR, int32_t frames) noexcept {
    for (int32_t f = 0; f < frames; ++f)
        bus[f] = bus[f] + leftSamples[Stride * f] * gainL + rightSamples[Stride * f] * gainR;
}

template <int32_t Stride>
[[gnu::always_inline]] inline void addSamplesOf(float* left, float* right, const float* leftSamples,
                                                const float* rightSamples, float gainL, float gainR,
                                                int32_t frames) noexcept {
    if (left == right)
        addToOneBus<Stride>(left, leftSamples, rightSamples, gainL, gainR, frames);
    else
        addToTwoBuses<Stride>(left, right, leftSamples, rightSamples, gainL, gainR, frames);
}

[[gnu::always_inline]] inline void addSamplesBody(float* left, float* right, const float* data,
                                                  bool stereo, float gainL, float gainR,
                                                  int32_t frames) noexcept {
    if (stereo)
        addSamplesOf<2>(left, right, data, data + 1, gainL, gainR, frames);
    else
        addSamplesOf<1>(left, right, data, data, gainL, gainR, frames);
}

// Four and eight floats, operated on lane by lane: one SSE2 or one AVX
// register; and the same register seen as stereo frames, a double each.
using Floats4 = float __attribute__((vector_size(16)));
using Floats8 = float __attribute__((vector_size(32)));
using Lanes4 = int32_t __attribute__((vector_size(16)));
using Lanes8 = int32_t __attribute__((vector_size(32)));
using Pairs2 = double __attribute__((vector_size(16)));
using Pairs4 = double __attribute__((vector_size(32)));

// Left and right apart from two vectors of stereo frames 0, 1 (and 4, 5)
// and 2, 3 (and 6, 7): one shuffle each, within each 128-bit lane.
inline void splitChannels(Pairs2 first, Pairs2 second, Floats4& left, Floats4& right) noexcept {
    const auto a = reinterpret_cast<Floats4>(first);
    const auto b = reinterpret_cast<Floats4>(second);
    left = __builtin_shuffle(a, b, Lanes4{0, 2, 4, 6});
    right = __builtin_shuffle(a, b, Lanes4{1, 3, 5, 7});
}

inline void splitChannels(Pairs4 first, Pairs4 second, Floats8& left, Floats8& right) noexcept {
    const auto a = reinterpret_cast<Floats8>(first);
    const auto b = reinterpret_cast<Floats8>(second);
    left = __builtin_shuffle(a, b, Lanes8{0, 2, 8, 10, 4, 6, 12, 14});
    right = __builtin_shuffle(a, b, Lanes8{1, 3, 9, 11, 5, 7, 13, 15});
}

// The picks of one vector of frames. Four positions advance side by side,
// each by four steps, so that the loads do not wait on one another through
// one chain of additions. A stereo frame is loaded as one pair.
template <typename Floats, int32_t Stride>
[[gnu::always_inline]] inline void pickFrames(const float* __restrict data, uint64_t (&units)[4],
                                              uint64_t unitsPerFour, int32_t shift, Floats& left,
                                              Floats& right) noexcept {
    constexpr int32_t kWidth = sizeof(Floats) / sizeof(float);
    if constexpr (Stride == 1) {
#pragma GCC unroll 8
        for (int32_t j = 0; j < kWidth; ++j) {
            left[j] = data[units[j & 3] >> shift];
            units[j & 3] += unitsPerFour;
        }
        right = left;
    } else {
        using Pairs = std::conditional_t<kWidth == 8, Pairs4, Pairs2>;
        Pairs first;
        Pairs second;
#pragma GCC unroll 8
        for (int32_t j = 0; j < kWidth; ++j) {
            double pair;
            std::memcpy(&pair, data + 2 * (units[j & 3] >> shift), sizeof pair);
            units[j & 3] += unitsPerFour;
            const int32_t slot = (j & 1) | (j >> 2) << 1;
            if (j & 2)
                second[slot] = pair;
            else
                first[slot] = pair;
        }
        splitChannels(first, second, left, right);
    }
}

// The pitched loops: frame f plays the sample frame at the whole part of
// the position (units + f * unitsPerStep) / 2^shift. There is no vector
// load of scattered samples: each vector of picks is put together from
// single loads in its register (a store of single picks read back as one
// vector would wait for the stores), then added as the unpitched loops add.
template <typename Floats, int32_t Stride, bool OneBus>
[[gnu::always_inline]] inline void addPickedOf(float* left, float* right,
                                               const float* __restrict data, uint64_t units,
                                               uint64_t unitsPerStep, int32_t shift, float gainL,
                                               float gainR, int32_t frames) noexcept {
    constexpr int32_t kWidth = sizeof(Floats) / sizeof(float);
    uint64_t lanes[4] = {units, units + unitsPerStep, units + 2 * unitsPerStep,
                         units + 3 * unitsPerStep};
    int32_t f = 0;
    for (; f + kWidth <= frames; f += kWidth) {
        Floats pickedLeft;
        Floats pickedRight;
        pickFrames<Floats, Stride>(data, lanes, 4 * unitsPerStep, shift, pickedLeft, pickedRight);
        Floats bus;
        std::memcpy(&bus, left + f, sizeof bus);
        if (OneBus) {
            bus = bus + pickedLeft * gainL + pickedRight * gainR;
        } else {
            bus += pickedLeft * gainL;
            Floats other;
            std::memcpy(&other, right + f, sizeof other);
            other += pickedRight * gainR;
            std::memcpy(right + f, &other, sizeof other);
        }
        std::memcpy(left + f, &bus, sizeof bus);
    }
    units = lanes[0];
    for (; f < frames; ++f) {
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

template <typename Floats>
[[gnu::always_inline]] inline void addPickedBody(float* left, float* right, const float* data,
                                                 bool stereo, uint64_t units, uint64_t unitsPerStep,
                                                 int32_t shift, float gainL, float gainR,
                                                 int32_t frames) noexcept {
    if (left == right) {
        if (stereo)
            addPickedOf<Floats, 2, true>(left, left, data, units, unitsPerStep, shift, gainL, gainR,
                                         frames);
        else
            addPickedOf<Floats, 1, true>(left, left, data, units, unitsPerStep, shift, gainL, gainR,
                                         frames);
    } else if (stereo) {
        addPickedOf<Floats, 2, false>(left, right, data, units, unitsPerStep, shift, gainL, gainR,
                                      frames);
    } else {
        addPickedOf<Floats, 1, false>(left, right, data, units, unitsPerStep, shift, gainL, gainR,
                                      frames);
    }
}

// The entry points: the baseline build's vectors (SSE2 on x86), and on
// x86-64 Linux the same loops on 256-bit vectors where the processor has
// AVX2. Only the width of the vectors differs: the same operations on each
// sample, no fused multiply-add (the instruction set named leaves it out).
void addSamples(float* left, float* right, const float* data, bool stereo, float gainL, float gainR,
                int32_t frames) noexcept {
    addSamplesBody(left, right, data, stereo, gainL, gainR, frames);
}

void addPicked(float* left, float* right, const float* data, bool stereo, uint64_t units,
               uint64_t unitsPerStep, int32_t shift, float gainL, float gainR,
               int32_t frames) noexcept {
    addPickedBody<Floats4>(left, right, data, stereo, units, unitsPerStep, shift, gainL, gainR,
                           frames);
}

#ifdef TAMO_WIDE_VECTORS
#define TAMO_WIDE_VOICE_LOOPS 1
// Where the processor has AVX-512 as well, some loops run on its 512-bit
// registers: the same operations on each sample again.

[[gnu::target("avx2,bmi2")]] void addMonoSamplesWide(float* left, float* right, const float* data,
                                                     float gainL, float gainR,
                                                     int32_t frames) noexcept {
    addSamplesOf<1>(left, right, data, data, gainL, gainR, frames);
}

[[gnu::target(TAMO_WIDEST_TARGET ",prefer-vector-width=512")]] void
addMonoSamplesWidest(float* left, float* right, const float* data, float gainL, float gainR,
                     int32_t frames) noexcept {
    addSamplesOf<1>(left, right, data, data, gainL, gainR, frames);
}

// Eight frames of picks added to the buses at frame f, as the plain loops
// add them.
template <bool OneBus>
[[gnu::target("avx2,bmi2")]] [[gnu::always_inline]] inline void
addEight(float* left, float* right, int32_t f, __m256 l, __m256 r, __m256 gl, __m256 gr) noexcept {
    __m256 bus = _mm256_loadu_ps(left + f);
    if (OneBus) {
        bus = _mm256_add_ps(_mm256_add_ps(bus, _mm256_mul_ps(l, gl)), _mm256_mul_ps(r, gr));
    } else {
        bus = _mm256_add_ps(bus, _mm256_mul_ps(l, gl));
        _mm256_storeu_ps(right + f,
                         _mm256_add_ps(_mm256_loadu_ps(right + f), _mm256_mul_ps(r, gr)));
    }
    _mm256_storeu_ps(left + f, bus);
}

// Stereo samples eight frames at a time.
template <bool OneBus>
[[gnu::target("avx2,bmi2")]] [[gnu::always_inline]] inline void
addStereoSamplesWideOf(float* left, float* right, const float* data, float gainL, float gainR,
                       int32_t frames) noexcept {
    const __m256 gl = _mm256_set1_ps(gainL);
    const __m256 gr = _mm256_set1_ps(gainR);
    int32_t f = 0;
    for (; f + 8 <= frames; f += 8) {
        __m256 l, r;
        splitEightStereoFrames(data + 2 * f, l, r);
        addEight<OneBus>(left, right, f, l, r, gl, gr);
    }
    addSamplesOf<2>(left + f, right + f, data + 2 * f, data + 2 * f + 1, gainL, gainR, frames - f);
}

[[gnu::target("avx2,bmi2")]] void addStereoSamplesWide(float* left, float* right, const float* data,
                                                       float gainL, float gainR,
                                                       int32_t frames) noexcept {
    if (left == right)
        addStereoSamplesWideOf<true>(left, left, data, gainL, gainR, frames);
    else
        addStereoSamplesWideOf<false>(left, right, data, gainL, gainR, frames);
}

// The frames of picks eight at a time, for the loops that take them out of a
// window of the sample: two vectors of positions in units (frames 0, 1, 4, 5
// and 2, 3, 6, 7), whose whole parts one shuffle of their low halves puts in
// order.
struct WindowFrames {
    [[gnu::target("avx2,bmi2")]] [[gnu::always_inline]] WindowFrames(uint64_t units,
                                                                     uint64_t unitsPerStep,
                                                                     int32_t shift) noexcept
        : units_(units), unitsPerStep_(unitsPerStep), shift_(shift),
          count_(_mm_cvtsi32_si128(shift)) {
        // 0, 1, 4, 5 steps: the step where a lane has bit 0 set, plus four
        // steps where it has bit 2.
        const __m256i step = _mm256_set1_epi64x(static_cast<long long>(unitsPerStep));
        const __m256i offsets = _mm256_add_epi64(
            _mm256_and_si256(step, _mm256_set_epi64x(-1, 0, -1, 0)),
            _mm256_and_si256(_mm256_slli_epi64(step, 2), _mm256_set_epi64x(-1, -1, 0, 0)));
        first_ = _mm256_add_epi64(_mm256_set1_epi64x(static_cast<long long>(units)), offsets);
        second_ = _mm256_add_epi64(first_, _mm256_slli_epi64(step, 1));
        eight_ = _mm256_slli_epi64(step, 3);
    }

    // The frame of the first pick from frame f on, in an integer register,
    // so that the window's loads need not wait for the vector.
    uint64_t first(int32_t f) const noexcept {
        return (units_ + static_cast<uint64_t>(f) * unitsPerStep_) >> shift_;
    }

    // The next eight picks' frames less the first one's.
    [[gnu::target("avx2,bmi2")]] [[gnu::always_inline]] __m256i nextOffsets() noexcept {
        const __m256 a = _mm256_castsi256_ps(_mm256_srl_epi64(first_, count_));
        const __m256 b = _mm256_castsi256_ps(_mm256_srl_epi64(second_, count_));
        const __m256i frames = _mm256_castps_si256(_mm256_shuffle_ps(a, b, 0x88));
        first_ = _mm256_add_epi64(first_, eight_);
        second_ = _mm256_add_epi64(second_, eight_);
        return _mm256_sub_epi32(frames, _mm256_broadcastd_epi32(_mm256_castsi256_si128(frames)));
    }

    uint64_t units_;
    uint64_t unitsPerStep_;
    int32_t shift_;
    __m128i count_;
    __m256i first_;
    __m256i second_;
    __m256i eight_;
};

// Mono picks eight at a time out of a window of the sample: eight picks at
// a step of at most 1 lie within 8 frames from the first, at a step of at
// most 15/7 within 16, so one or two loads and a lane permutation of each
// give all eight. The caller makes sure the last window ends inside the
// sample.
template <bool OneBus, int32_t Window>
[[gnu::target("avx2,bmi2")]] [[gnu::always_inline]] inline void
addMonoWindowedWide(float* left, float* right, const float* data, uint64_t units,
                    uint64_t unitsPerStep, int32_t shift, float gainL, float gainR,
                    int32_t frames) noexcept {
    WindowFrames window(units, unitsPerStep, shift);
    const __m256i seven = _mm256_set1_epi32(7);
    const __m256 gl = _mm256_set1_ps(gainL);
    const __m256 gr = _mm256_set1_ps(gainR);
    int32_t f = 0;
    for (; f + 8 <= frames; f += 8) {
        const float* from = data + window.first(f);
        const __m256i offsets = window.nextOffsets();
        __m256 picked = _mm256_permutevar8x32_ps(_mm256_loadu_ps(from), offsets);
        if (Window == 16) {
            const __m256 high = _mm256_permutevar8x32_ps(_mm256_loadu_ps(from + 8), offsets);
            picked = _mm256_blendv_ps(picked, high,
                                      _mm256_castsi256_ps(_mm256_cmpgt_epi32(offsets, seven)));
        }
        addEight<OneBus>(left, right, f, picked, picked, gl, gr);
    }
    addPickedOf<Floats4, 1, OneBus>(left + f, right + f, data,
                                    units + static_cast<uint64_t>(f) * unitsPerStep, unitsPerStep,
                                    shift, gainL, gainR, frames - f);
}

// The window the picks of a run fit in, 8 or 16 frames, where the last one
// ends inside the sample's `end` frames; 0 where no window serves.
inline int32_t windowFrames(uint64_t units, uint64_t unitsPerStep, int32_t shift, int32_t frames,
                            int32_t end) noexcept {
    if (frames <= 0)
        return 0;
    const uint64_t lastFrame = (units + uint64_t(frames - 1) * unitsPerStep) >> shift;
    if (unitsPerStep <= uint64_t(1) << shift && lastFrame + 8 <= uint64_t(end))
        return 8;
    if (7 * unitsPerStep <= uint64_t(15) << shift && lastFrame + 16 <= uint64_t(end))
        return 16;
    return 0;
}

[[gnu::target("avx2,bmi2")]] [[gnu::always_inline]] inline void
addPickedWide(float* left, float* right, const float* data, bool stereo, uint64_t units,
              uint64_t unitsPerStep, int32_t shift, float gainL, float gainR, int32_t frames,
              int32_t end) noexcept {
    const int32_t window = stereo ? 0 : windowFrames(units, unitsPerStep, shift, frames, end);
    if (window == 8 && left == right)
        return addMonoWindowedWide<true, 8>(left, left, data, units, unitsPerStep, shift, gainL,
                                            gainR, frames);
    if (window == 8)
        return addMonoWindowedWide<false, 8>(left, right, data, units, unitsPerStep, shift, gainL,
                                             gainR, frames);
    if (window == 16 && left == right)
        return addMonoWindowedWide<true, 16>(left, left, data, units, unitsPerStep, shift, gainL,
                                             gainR, frames);
    if (window == 16)
        return addMonoWindowedWide<false, 16>(left, right, data, units, unitsPerStep, shift, gainL,
                                              gainR, frames);
    addPickedBody<Floats8>(left, right, data, stereo, units, unitsPerStep, shift, gainL, gainR,
                           frames);
}

// Stereo picks eight at a time out of a window of the sample, as the mono
// ones above: with 512-bit registers the window's 8 or 16 frames (16 or 32
// floats) fit in one or two of them, and one permutation gives the eight
// left picks in its low half and the eight right ones in its high half.
constexpr __mmask8 kAllLanes8 = 0xFF;
constexpr __mmask16 kAllLanes16 = 0xFFFF;

template <bool OneBus, int32_t Window>
[[gnu::target(TAMO_WIDEST_TARGET)]] [[gnu::always_inline]] inline void
addStereoWindowedWidest(float* left, float* right, const float* data, uint64_t units,
                        uint64_t unitsPerStep, int32_t shift, float gainL, float gainR,
                        int32_t frames) noexcept {
    WindowFrames window(units, unitsPerStep, shift);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256 gl = _mm256_set1_ps(gainL);
    const __m256 gr = _mm256_set1_ps(gainR);
    int32_t f = 0;
    for (; f + 8 <= frames; f += 8) {
        const float* from = data + 2 * window.first(f);
        const __m256i offsets = window.nextOffsets();
        const __m256i leftLanes = _mm256_add_epi32(offsets, offsets);
        // The zero-masked forms with every lane kept: the plain ones start
        // from an undefined register, which this compiler warns of.
        const __m512i lanes = _mm512_maskz_inserti64x4(
            kAllLanes8, _mm512_castsi256_si512(leftLanes), _mm256_add_epi32(leftLanes, one), 1);
        const __m512 picked =
            Window == 8
                ? _mm512_maskz_permutexvar_ps(kAllLanes16, lanes, _mm512_loadu_ps(from))
                : _mm512_permutex2var_ps(_mm512_loadu_ps(from), lanes, _mm512_loadu_ps(from + 16));
        addEight<OneBus>(left, right, f, _mm512_maskz_extractf32x8_ps(kAllLanes8, picked, 0),
                         _mm512_maskz_extractf32x8_ps(kAllLanes8, picked, 1), gl, gr);
    }
    addPickedOf<Floats4, 2, OneBus>(left + f, right + f, data,
                                    units + static_cast<uint64_t>(f) * unitsPerStep, unitsPerStep,
                                    shift, gainL, gainR, frames - f);
}

// The wide picks, with stereo ones out of a window where it lies inside the
// sample.
[[gnu::target(TAMO_WIDEST_TARGET)]] [[gnu::always_inline]] inline void
addPickedWidest(float* left, float* right, const float* data, bool stereo, uint64_t units,
                uint64_t unitsPerStep, int32_t shift, float gainL, float gainR, int32_t frames,
                int32_t end) noexcept {
    const int32_t window = stereo ? windowFrames(units, unitsPerStep, shift, frames, end) : 0;
    if (window == 8 && left == right)
        return addStereoWindowedWidest<true, 8>(left, left, data, units, unitsPerStep, shift, gainL,
                                                gainR, frames);
    if (window == 8)
        return addStereoWindowedWidest<false, 8>(left, right, data, units, unitsPerStep, shift,
                                                 gainL, gainR, frames);
    if (window == 16 && left == right)
        return addStereoWindowedWidest<true, 16>(left, left, data, units, unitsPerStep, shift,
                                                 gainL, gainR, frames);
    if (window == 16)
        return addStereoWindowedWidest<false, 16>(left, right, data, units, unitsPerStep, shift,
                                                  gainL, gainR, frames);
    addPickedWide(left, right, data, stereo, units, unitsPerStep, shift, gainL, gainR, frames, end);
}

#endif

void addSamplesFast(float* left, float* right, const float* data, bool stereo, float gainL,
                    float gainR, int32_t frames) noexcept {
#ifdef TAMO_WIDE_VOICE_LOOPS
    if (stereo && vectorsupport::wide())
        return addStereoSamplesWide(left, right, data, gainL, gainR, frames);
    if (!stereo && vectorsupport::onWholeCacheLines(left, right) && vectorsupport::widest())
        return addMonoSamplesWidest(left, right, data, gainL, gainR, frames);
    if (!stereo && vectorsupport::wide())
        return addMonoSamplesWide(left, right, data, gainL, gainR, frames);
#endif
    addSamples(left, right, data, stereo, gainL, gainR, frames);
}

// The pitched loops as the pitched render calls them: the baseline's, and
// on x86-64 Linux the wide ones, inlined into a render of their own.
struct BasePicks {
    [[gnu::always_inline]] void operator()(float* left, float* right, const float* data,
                                           bool stereo, uint64_t units, uint64_t unitsPerStep,
                                           int32_t shift, float gainL, float gainR, int32_t frames,
                                           int32_t) const noexcept {
        addPicked(left, right, data, stereo, units, unitsPerStep, shift, gainL, gainR, frames);
    }
};

#ifdef TAMO_WIDE_VOICE_LOOPS
struct WidePicks {
    [[gnu::target("avx2,bmi2")]] void operator()(float* left, float* right, const float* data,
                                                 bool stereo, uint64_t units, uint64_t unitsPerStep,
                                                 int32_t shift, float gainL, float gainR,
                                                 int32_t frames, int32_t end) const noexcept {
        addPickedWide(left, right, data, stereo, units, unitsPerStep, shift, gainL, gainR, frames,
                      end);
    }
};

struct WidestPicks {
    [[gnu::target(TAMO_WIDEST_TARGET)]] void
    operator()(float* left, float* right, const float* data, bool stereo, uint64_t units,
               uint64_t unitsPerStep, int32_t shift, float gainL, float gainR, int32_t frames,
               int32_t end) const noexcept {
        addPickedWidest(left, right, data, stereo, units, unitsPerStep, shift, gainL, gainR, frames,
                        end);
    }
};
#endif

// Steps asked of a run: as many as its binade allows.
constexpr int32_t kLongestRun = 1 << 30;

} // namespace

// The position is never interpolated: the sample at the truncated position is
// used. Answers fewer than `frames` when the sample ran out. A run of exact
// steps goes to the vector loops, which count the position in whole units;
// the frames in between step one at a time.
int32_t DrumVoice::renderPitched(float* left, float* right, int32_t frames) noexcept {
#ifdef TAMO_WIDE_VOICE_LOOPS
    // Mono picks gain nothing from 512-bit registers: only stereo ones go
    // to the widest loops.
    if (stereo_ && vectorsupport::widest())
        return renderPitchedWidest(left, right, frames);
    if (vectorsupport::wide())
        return renderPitchedWide(left, right, frames);
#endif
    return renderPitchedWith(left, right, frames, BasePicks());
}

#ifdef TAMO_WIDE_VOICE_LOOPS
[[gnu::target("avx2,bmi2"), gnu::flatten]] int32_t
DrumVoice::renderPitchedWide(float* left, float* right, int32_t frames) noexcept {
    return renderPitchedWith(left, right, frames, WidePicks());
}

[[gnu::target(TAMO_WIDEST_TARGET), gnu::flatten]] int32_t
DrumVoice::renderPitchedWidest(float* left, float* right, int32_t frames) noexcept {
    return renderPitchedWith(left, right, frames, WidestPicks());
}
#endif

template <typename AddPicked>
[[gnu::always_inline]] inline int32_t DrumVoice::renderPitchedWith(float* left, float* right,
                                                                   int32_t frames,
                                                                   AddPicked addPicked) noexcept {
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

void DrumVoice::renderUnpitched(float* left, float* right, int32_t frames) noexcept {
    const float* data = cursor_;
    addSamplesFast(left, right, data, stereo_, sampleGainLeft_, sampleGainRight_, frames);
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
