/*
 * Converts floating-point sounds to integer samples and wraps them in a WAV or AIFF file in
 * memory. encodeSound quantizes to interleaved samples and passes them to the encoder for the
 * format's kind. WAV numbers are written low byte first and AIFF numbers high byte first, while
 * chunk names keep their reading order in both. The size fields are computed before the samples
 * are appended, so a change to the chunk layout must be matched in those sums.
 */
#include "SampleWriter.h"

#include "Random.h"

#include <cmath>

namespace kitgen {

namespace {

// Writes only the lowest bytes of v, so a negative sample cast to unsigned keeps its two's
// complement form: -2 in two bytes is FE FF.
void putLE(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
    }
}

void putBE(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
    }
}

void putId(std::vector<uint8_t>& out, const char* id) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(id[i]));
    }
}

// 80-bit IEEE extended form of a positive integer rate, as AIFF's COMM holds it.
void putExtended(std::vector<uint8_t>& out, uint32_t rate) {
    if (rate == 0) {
        for (int i = 0; i < 10; ++i) {
            out.push_back(0);
        }
        return;
    }
    // Finds the highest set bit; the loop ends because zero was handled above.
    int top = 31;
    while (((rate >> top) & 1u) == 0) {
        --top;
    }
    // For 44100 the top bit is 15, so the exponent is 16398 and the mantissa starts with AC44
    // followed by zeros. The shift puts the leading one in bit 63, as this format stores it
    // explicitly.
    putBE(out, static_cast<uint32_t>(16383 + top), 2);
    const uint64_t mantissa = static_cast<uint64_t>(rate) << (63 - top);
    putBE(out, static_cast<uint32_t>(mantissa >> 32), 4);
    putBE(out, static_cast<uint32_t>(mantissa & 0xFFFFFFFFu), 4);
}

} // namespace

const char* extensionOf(FileKind kind) {
    return kind == FileKind::Aiff ? ".aif" : ".wav";
}

std::vector<int32_t> quantize(const Sound& sound, int bits, uint32_t ditherSeed) {
    // Any depth other than 24 is scaled to the 16-bit range.
    const double full = bits == 24 ? 8388607.0 : 32767.0;
    const int channels = sound.stereo() ? 2 : 1;
    std::vector<int32_t> pcm;
    pcm.reserve(sound.frames() * static_cast<std::size_t>(channels));
    Random dither(ditherSeed);
    for (std::size_t i = 0; i < sound.frames(); ++i) {
        for (int c = 0; c < channels; ++c) {
            double v = (c == 0 ? sound.left[i] : sound.right[i]) * full;
            if (bits != 24) {
                // The difference of two uniform values is triangular noise within one step either
                // way, which decouples the rounding error from quiet tails.
                v += dither.uniform() - dither.uniform();
            }
            v = std::floor(v + 0.5);
            // Clamping follows dither and rounding because either can push a full-scale sample
            // past the limit. The negative side reaches one step further, to -32768 at 16 bits.
            if (v > full) {
                v = full;
            } else if (v < -full - 1.0) {
                v = -full - 1.0;
            }
            pcm.push_back(static_cast<int32_t>(v));
        }
    }
    return pcm;
}

std::vector<uint8_t> encodeWave(const std::vector<int32_t>& pcm, int channels, int bits, int rate) {
    const uint32_t bytesPerSample = static_cast<uint32_t>(bits / 8);
    const uint32_t dataSize = static_cast<uint32_t>(pcm.size()) * bytesPerSample;
    // Chunks are aligned to even sizes. The pad byte counts in the outer size but not in the data
    // chunk's own: three mono 24-bit samples give a data size of 9, a pad of 1 and a RIFF size of
    // 46.
    const uint32_t pad = dataSize & 1u;
    std::vector<uint8_t> out;
    out.reserve(44 + dataSize + pad);
    putId(out, "RIFF");
    putLE(out, 4 + 24 + 8 + dataSize + pad, 4);
    putId(out, "WAVE");
    putId(out, "fmt ");
    putLE(out, 16, 4);
    putLE(out, 1, 2); // integer PCM
    putLE(out, static_cast<uint32_t>(channels), 2);
    putLE(out, static_cast<uint32_t>(rate), 4);
    putLE(out, static_cast<uint32_t>(rate) * bytesPerSample * static_cast<uint32_t>(channels), 4);
    putLE(out, bytesPerSample * static_cast<uint32_t>(channels), 2);
    putLE(out, static_cast<uint32_t>(bits), 2);
    putId(out, "data");
    putLE(out, dataSize, 4);
    for (int32_t v : pcm) {
        putLE(out, static_cast<uint32_t>(v), static_cast<int>(bytesPerSample));
    }
    if (pad) {
        out.push_back(0);
    }
    return out;
}

std::vector<uint8_t> encodeAiff(const std::vector<int32_t>& pcm, int channels, int bits, int rate) {
    const uint32_t bytesPerSample = static_cast<uint32_t>(bits / 8);
    const uint32_t dataSize = static_cast<uint32_t>(pcm.size()) * bytesPerSample;
    // COMM counts frames, so a stereo pair is one.
    const uint32_t frames = static_cast<uint32_t>(pcm.size() / static_cast<std::size_t>(channels));
    const uint32_t pad = dataSize & 1u;
    std::vector<uint8_t> out;
    out.reserve(54 + dataSize + pad);
    putId(out, "FORM");
    putBE(out, 4 + (8 + 18) + (8 + 8 + dataSize + pad), 4);
    putId(out, "AIFF");
    putId(out, "COMM");
    putBE(out, 18, 4);
    putBE(out, static_cast<uint32_t>(channels), 2);
    putBE(out, frames, 4);
    putBE(out, static_cast<uint32_t>(bits), 2);
    putExtended(out, static_cast<uint32_t>(rate));
    putId(out, "SSND");
    // The chunk size includes the offset and block size fields, four bytes each, but not the pad
    // byte.
    putBE(out, 8 + dataSize, 4);
    putBE(out, 0, 4); // offset
    putBE(out, 0, 4); // block size
    for (int32_t v : pcm) {
        putBE(out, static_cast<uint32_t>(v), static_cast<int>(bytesPerSample));
    }
    if (pad) {
        out.push_back(0);
    }
    return out;
}

std::vector<uint8_t> encodeSound(const Sound& sound, const SampleFormat& format,
                                 uint32_t ditherSeed) {
    // Must agree with the channel count quantize uses for interleaving, or the header would
    // misdescribe the data.
    const int channels = sound.stereo() ? 2 : 1;
    const std::vector<int32_t> pcm = quantize(sound, format.bits, ditherSeed);
    if (format.kind == FileKind::Aiff) {
        return encodeAiff(pcm, channels, format.bits, sound.rate);
    }
    return encodeWave(pcm, channels, format.bits, sound.rate);
}

} // namespace kitgen
