/*
 * Builds WAVE and AIFF images in memory from the inside out: samples become bytes, bytes become
 * chunks, and chunks are wrapped in a RIFF or FORM container. ByteWriter fixes the byte order when
 * constructed, little-endian for WAVE and big-endian for AIFF, and its methods return the writer
 * so that fields chain in file order. Size fields come from the finished bodies, whereas header
 * values such as frame count and block size are taken as given, so a caller can make them disagree
 * with the data. The functions at the end read WAVE chunks back out of an image.
 */
#include "support/AudioFileImages.h"

#include <cmath>
#include <cstring>

namespace testfiles {

// Only the low 16 bits are written: 0x12345 in big-endian order gives the bytes 23 45.
ByteWriter& ByteWriter::u16(uint32_t value) {
    if (bigEndian) {
        bytes.push_back(static_cast<uint8_t>(value >> 8));
        bytes.push_back(static_cast<uint8_t>(value));
    } else {
        bytes.push_back(static_cast<uint8_t>(value));
        bytes.push_back(static_cast<uint8_t>(value >> 8));
    }
    return *this;
}

// Both the halves and the bytes within them follow the byte order, so 0x11223344 in little-endian
// order gives 44 33 22 11.
ByteWriter& ByteWriter::u32(uint32_t value) {
    if (bigEndian) {
        u16(value >> 16);
        u16(value & 0xffff);
    } else {
        u16(value & 0xffff);
        u16(value >> 16);
    }
    return *this;
}

ByteWriter& ByteWriter::text(const char* characters) {
    bytes.insert(bytes.end(), characters, characters + std::strlen(characters));
    return *this;
}

ByteWriter& ByteWriter::raw(const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
}

Bytes chunk(const char* id, const Bytes& body, bool bigEndian) {
    ByteWriter w(bigEndian);
    w.text(id).u32(static_cast<uint32_t>(body.size())).raw(body);
    // The pad byte keeps the next chunk on an even offset and is not counted in the size: a 3-byte
    // body has size 3 but takes 8 + 3 + 1 = 12 bytes.
    if (body.size() % 2 != 0)
        w.bytes.push_back(0);
    return w.bytes;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes pcm(const std::vector<int32_t>& values, int bits, bool bigEndian) {
    Bytes out;
    const int width = bits / 8;
    for (int32_t value : values) {
        // Shifting the unsigned form keeps the two's complement bits: -2 at 24 bits becomes FE FF
        // FF in little-endian order and FF FF FE in big-endian.
        const auto u = static_cast<uint32_t>(value);
        for (int i = 0; i < width; ++i) {
            const int shift = bigEndian ? 8 * (width - 1 - i) : 8 * i;
            out.push_back(static_cast<uint8_t>(u >> shift));
        }
    }
    return out;
}

Bytes riffFile(const Bytes& chunks, const char* formType) {
    ByteWriter w(false);
    // The size covers the 4-byte form type and the chunks, but not the 8 bytes of id and size
    // before them.
    w.text("RIFF").u32(static_cast<uint32_t>(chunks.size() + 4)).text(formType).raw(chunks);
    return w.bytes;
}

Bytes waveFormat(int tag, int channels, uint32_t rate, int blockAlign, int bits) {
    ByteWriter w(false);
    w.u16(static_cast<uint32_t>(tag)).u16(static_cast<uint32_t>(channels)).u32(rate);
    // Bytes per second follow from the block size: 44100 * 4 = 176400 for 16-bit stereo.
    w.u32(rate * static_cast<uint32_t>(blockAlign)).u16(static_cast<uint32_t>(blockAlign));
    w.u16(static_cast<uint32_t>(bits));
    return chunk("fmt ", w.bytes, false);
}

Bytes waveExtensibleFormat(int channels, uint32_t rate, int bits, bool pcmSubFormat) {
    const int blockAlign = channels * bits / 8;
    ByteWriter w(false);
    w.u16(0xfffe).u16(static_cast<uint32_t>(channels)).u32(rate);
    w.u32(rate * static_cast<uint32_t>(blockAlign)).u16(static_cast<uint32_t>(blockAlign));
    // 22 is the number of bytes that follow it: 2 for the valid bits, 4 for the channel mask and
    // 16 for the sub-format.
    w.u16(static_cast<uint32_t>(bits)).u16(22).u16(static_cast<uint32_t>(bits)).u32(3);
    // The sub-format begins with the format tag, 1 for PCM or 3 for float; its other 14 bytes are
    // the same for both.
    w.u16(pcmSubFormat ? 1 : 3);
    w.raw({0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71});
    return chunk("fmt ", w.bytes, false);
}

Bytes waveFile(int channels, int bits, uint32_t rate, const std::vector<int32_t>& values) {
    return riffFile(concat({waveFormat(1, channels, rate, channels * bits / 8, bits),
                            chunk("data", pcm(values, bits, false), false)}));
}

Bytes extended(double value) {
    Bytes out(10, 0);
    // Zero has no leading one bit to normalise and is stored as ten zero bytes.
    if (value == 0.0)
        return out;
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent); // [0.5, 1)
    // The 80-bit format stores its leading one bit, so the fraction is scaled to fill all 64 bits.
    // 44100 is 0.6729 * 2^16, giving the mantissa AC44 followed by zeros and the exponent 16 - 1 +
    // 16383 = 0x400E.
    const auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 64));
    const int biased = exponent - 1 + 16383;
    out[0] = static_cast<uint8_t>(((value < 0) ? 0x80 : 0) | ((biased >> 8) & 0x7f));
    out[1] = static_cast<uint8_t>(biased);
    for (int i = 0; i < 8; ++i)
        out[2 + i] = static_cast<uint8_t>(mantissa >> (56 - 8 * i));
    return out;
}

Bytes formFile(const Bytes& chunks, const char* formType) {
    ByteWriter w(true);
    w.text("FORM").u32(static_cast<uint32_t>(chunks.size() + 4)).text(formType).raw(chunks);
    return w.bytes;
}

Bytes aiffCommon(int channels, uint32_t frames, int bits, double rate, const char* compression) {
    ByteWriter w(true);
    w.u16(static_cast<uint32_t>(channels)).u32(frames).u16(static_cast<uint32_t>(bits));
    w.raw(extended(rate));
    if (compression != nullptr)
        w.text(compression).raw({0, 0}); // type and an empty name
    return chunk("COMM", w.bytes, true);
}

Bytes aiffSound(const Bytes& data, uint32_t offset) {
    ByteWriter w(true);
    // The filler before the samples is not zero, so a reader that ignores the offset picks up
    // wrong values instead of silence.
    w.u32(offset).u32(0).raw(Bytes(offset, 0xee)).raw(data);
    return chunk("SSND", w.bytes, true);
}

Bytes aiffFile(int channels, int bits, double rate, const std::vector<int32_t>& values) {
    // channels must not be 0. Values that do not fill a last frame are written but not counted.
    const auto frames = static_cast<uint32_t>(values.size() / static_cast<size_t>(channels));
    return formFile(
        concat({aiffCommon(channels, frames, bits, rate), aiffSound(pcm(values, bits, true))}));
}

// bytes may be at most 4, as a larger count would shift by the full width of value.
void putLittle(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string wave16(const std::vector<int16_t>& samples, int channels, uint32_t rate) {
    const Bytes file =
        waveFile(channels, 16, rate, std::vector<int32_t>(samples.begin(), samples.end()));
    return std::string(file.begin(), file.end());
}

uint32_t littleEndian32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

uint16_t littleEndian16(const Bytes& b, size_t at) {
    return uint16_t(b[at] | b[at + 1] << 8);
}

WaveChunk findWaveChunk(const Bytes& b, const char* id) {
    WaveChunk result;
    // The length is tested first, so the comparisons never read past a short image.
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return result;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        const uint32_t size = littleEndian32(b, at + 4);
        if (std::memcmp(b.data() + at, id, 4) == 0) {
            // A chunk whose body overruns the image still reports its offset and size, but with
            // found false. The first chunk with a matching id decides the result.
            result = {at + 8, size, at + 8 + size <= b.size()};
            return result;
        }
        at += 8 + size + (size & 1);
    }
    return result;
}

Bytes waveChunkBody(const Bytes& bytes, const char* id) {
    const WaveChunk chunk = findWaveChunk(bytes, id);
    // Returning here keeps the range below inside the image, since found guarantees that the body
    // fits. A chunk with an empty body gives the same empty result.
    if (!chunk.found)
        return {};
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(chunk.offset),
                 bytes.begin() + static_cast<std::ptrdiff_t>(chunk.offset + chunk.size));
}

} // namespace testfiles
