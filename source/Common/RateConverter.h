// Load-time sample-rate conversion of one mono signal by linear interpolation
// between neighbouring input samples. Ratios between 1:4 and 4:1 (both
// included) are converted; any other ratio, or a rate that is not a positive
// number, converts nothing and the caller keeps the signal at its own rate.
//
// Output sample k lies at input position p0 + k * step, step = input rate /
// output rate, with p0 = 0 when down-sampling or at unity and p0 = -1 when
// up-sampling (the signal is preceded by a 0.0, so the output starts with a
// ramp from silence and lags by one input sample). Positions reach up to but
// not including the last input sample.
//
// One instance converts one signal: a mono one, or a stereo one in
// processStereo.
// Allocates nothing; runs on the loading thread, never in the audio path.
//
// Slot numbers: `// n` (or `// slot n`) beside a virtual operation is its
// place in the root class's order of virtual operations, counted from 0.
// Derived classes keep that order: an override carries the number of the
// slot it fills, new operations take the next numbers, nothing goes between.
#pragma once

#include <cstdint>

class RateConverter {
  public:
    static constexpr double kMinStep = 0.25;
    static constexpr double kMaxStep = 4.0;

    RateConverter() = default;
    // slot 0
    virtual ~RateConverter() = default;
    // slot 1: converts `count` samples of `input` into `output`, writing at
    // most `outputCapacity` samples. Answers the number written; 0 when the
    // rates cannot be converted.
    virtual int32_t process(const float* input, float* output, int32_t count,
                            int32_t outputCapacity);
    // The same for a stereo signal, left and right interleaved, in one pass:
    // `frames` frames in, at most `outputCapacity` frames out; each channel
    // as a converter of its own would convert it.
    int32_t processStereo(const float* input, float* output, int32_t frames,
                          int32_t outputCapacity);
    // A whole signal of `channels` (1 or 2) interleaved channels that arrives
    // in consecutive pieces, converted into exactly the samples one call of
    // process() or processStereo() over all of it gives: positions advance
    // from the signal's start, never from a piece's, so the same additions
    // round the same way, as long as the first piece holds two frames or
    // more. `frames` frames in, at most `outputCapacity` frames out; answers
    // the frames written. A converter serves either this or the other two
    // between calls of setRates.
    int32_t processPiece(const float* input, int32_t frames, int32_t channels, float* output,
                         int32_t outputCapacity);

    // Stores the rates and resets the read position, unless both equal the
    // stored rates, which keeps the position.
    void setRates(double newInputRate, double newOutputRate);
    // Input samples advanced per output sample; 0.0 when no conversion is possible.
    double stepSize() const { return step; }
    // The most samples process() can write for `count` input samples.
    int64_t maxOutput(int32_t count) const;

  private:
    double inputRate = 0.0;
    double outputRate = 0.0;
    double step = 0.0;
    // Read position relative to the next input block, and the input sample
    // that precedes that block.
    double position = 0.0;
    float previous = 0.0f;
    float previousRight = 0.0f; // of processStereo
    // Of processPiece: the position counts from the signal's start, and this
    // many frames came in earlier pieces.
    int64_t pieceStart = 0;
};
