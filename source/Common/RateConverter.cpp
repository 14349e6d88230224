#include "Common/RateConverter.h"

#include <cmath>
#include <cstddef>

namespace {

// Interpolation at position p (i = floor(p), f = p - i) between x[i] and
// x[i + 1] of one channel of `Channels` interleaved; x[-1] is the sample that
// precedes the block.
template <int32_t Channels>
inline float interpolate(const float* input, float previous, double position) {
    const double whole = std::floor(position);
    const auto index = static_cast<ptrdiff_t>(whole);
    const double fraction = position - whole;
    const double left = index < 0 ? previous : input[index * Channels];
    const double right = input[(index + 1) * Channels];
    return static_cast<float>((1.0 - fraction) * left + fraction * right);
}

// The loop of process for `Channels` interleaved signals, all read at the
// same positions: each channel gets exactly what a converter of its own
// would give it.
template <int32_t Channels>
int32_t convert(const float* input, float* output, double end, double step, const float* previous,
                int32_t outputCapacity, double* position) {
    double p = *position;
    int32_t written = 0;
    // The position advances by repeated addition in double precision, so
    // rounding may decide whether a position falling on count - 1 is produced.
    // Positions before the block interpolate from the preceding sample; from 0
    // on, truncation is the floor and the loop needs no call or branch.
    for (; p < 0.0 && p < end && written < outputCapacity; p += step, ++written)
        for (int32_t c = 0; c < Channels; ++c)
            output[static_cast<ptrdiff_t>(written) * Channels + c] =
                interpolate<Channels>(input + c, previous[c], p);
    for (; p < end && written < outputCapacity; p += step, ++written) {
        const auto index = static_cast<int32_t>(p);
        const double fraction = p - static_cast<double>(index);
        const float* at = input + static_cast<ptrdiff_t>(index) * Channels;
        for (int32_t c = 0; c < Channels; ++c)
            output[static_cast<ptrdiff_t>(written) * Channels + c] =
                static_cast<float>((1.0 - fraction) * at[c] + fraction * at[Channels + c]);
    }
    *position = p;
    return written;
}

// The loop of processPiece: `position` counts from the start of the whole
// signal, of which `input` begins at frame `start`; the preceding frame is
// `previous`. A position's offset into the piece is exact (both are
// multiples of the position's unit in the last place, and the offset is
// smaller than the position, or than 1 once start is 2 or more), so each
// output gets the index, fraction and products the loop of convert gives it.
template <int32_t Channels>
int32_t convertPiece(const float* input, float* output, double start, double end, double step,
                     const float* previous, int32_t outputCapacity, double* position) {
    double p = *position;
    int32_t written = 0;
    for (; p < end && written < outputCapacity; p += step, ++written) {
        const double offset = p - start;
        float* out = output + static_cast<ptrdiff_t>(written) * Channels;
        if (offset < 0.0) {
            for (int32_t c = 0; c < Channels; ++c)
                out[c] = interpolate<Channels>(input + c, previous[c], offset);
            continue;
        }
        const auto index = static_cast<int32_t>(offset);
        const double fraction = offset - static_cast<double>(index);
        const float* at = input + static_cast<ptrdiff_t>(index) * Channels;
        for (int32_t c = 0; c < Channels; ++c)
            out[c] = static_cast<float>((1.0 - fraction) * at[c] + fraction * at[Channels + c]);
    }
    *position = p;
    return written;
}

} // namespace

void RateConverter::setRates(double newInputRate, double newOutputRate) {
    if (newInputRate == inputRate && newOutputRate == outputRate)
        return;
    inputRate = newInputRate;
    outputRate = newOutputRate;
    step = 0.0;
    // Written so that NaN fails every test.
    if (inputRate > 0.0 && outputRate > 0.0 && std::isfinite(inputRate) &&
        std::isfinite(outputRate)) {
        const double ratio = inputRate / outputRate;
        if (ratio >= kMinStep && ratio <= kMaxStep)
            step = ratio;
    }
    position = step < 1.0 ? -1.0 : 0.0;
    previous = 0.0f;
    previousRight = 0.0f;
    pieceStart = 0;
}

int64_t RateConverter::maxOutput(int32_t count) const {
    if (step == 0.0 || count <= 0)
        return 0;
    // Positions start at -1 at the earliest and stay below count - 1.
    return static_cast<int64_t>(std::ceil(static_cast<double>(count) / step)) + 1;
}

int32_t RateConverter::process(const float* input, float* output, int32_t count,
                               int32_t outputCapacity) {
    if (step == 0.0 || input == nullptr || output == nullptr || count <= 0 || outputCapacity <= 0)
        return 0;
    double p = position;
    const int32_t written = convert<1>(input, output, static_cast<double>(count) - 1.0, step,
                                       &previous, outputCapacity, &p);
    position = p - static_cast<double>(count);
    previous = input[count - 1];
    return written;
}

int32_t RateConverter::processStereo(const float* input, float* output, int32_t frames,
                                     int32_t outputCapacity) {
    if (step == 0.0 || input == nullptr || output == nullptr || frames <= 0 || outputCapacity <= 0)
        return 0;
    double p = position;
    const float previousFrame[2] = {previous, previousRight};
    const int32_t written = convert<2>(input, output, static_cast<double>(frames) - 1.0, step,
                                       previousFrame, outputCapacity, &p);
    position = p - static_cast<double>(frames);
    previous = input[2 * static_cast<ptrdiff_t>(frames) - 2];
    previousRight = input[2 * static_cast<ptrdiff_t>(frames) - 1];
    return written;
}

int32_t RateConverter::processPiece(const float* input, int32_t frames, int32_t channels,
                                    float* output, int32_t outputCapacity) {
    if (step == 0.0 || input == nullptr || output == nullptr || frames <= 0 ||
        outputCapacity <= 0 || channels < 1 || channels > 2)
        return 0;
    const auto start = static_cast<double>(pieceStart);
    const double end = static_cast<double>(pieceStart + frames) - 1.0;
    const float previousFrame[2] = {previous, previousRight};
    double p = position;
    const int32_t written =
        channels == 2
            ? convertPiece<2>(input, output, start, end, step, previousFrame, outputCapacity, &p)
            : convertPiece<1>(input, output, start, end, step, previousFrame, outputCapacity, &p);
    position = p;
    pieceStart += frames;
    const float* last = input + static_cast<ptrdiff_t>(frames - 1) * channels;
    previous = last[0];
    previousRight = channels == 2 ? last[1] : 0.0f;
    return written;
}
