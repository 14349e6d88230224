#include "WavFileWriter.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace tamohost {

namespace {

// Float samples on a little-endian machine are already in the file's byte order.
constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
// A RIFF size field is 32 bits; keep the whole file below it.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFu - 64u;

void put16(std::vector<uint8_t>* bytes, uint32_t value) {
    bytes->push_back(uint8_t(value));
    bytes->push_back(uint8_t(value >> 8));
}

void put32(std::vector<uint8_t>* bytes, uint32_t value) {
    put16(bytes, value & 0xFFFF);
    put16(bytes, value >> 16);
}

void putTag(std::vector<uint8_t>* bytes, const char* tag) {
    bytes->insert(bytes->end(), tag, tag + 4);
}

bool fail(std::string* error, const std::string& text) {
    if (error != nullptr)
        *error = text;
    return false;
}

bool patch32(std::FILE* file, long offset, uint32_t value) {
    uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                        uint8_t(value >> 24)};
    return std::fseek(file, offset, SEEK_SET) == 0 && std::fwrite(bytes, 1, 4, file) == 4;
}

} // namespace

WavFileWriter::~WavFileWriter() {
    if (file_ != nullptr)
        close(nullptr);
}

int32_t WavFileWriter::toInt24(float sample) {
    if (std::isnan(sample))
        return 0;
    const double scaled = std::floor(double(sample) * 8388608.0 + 0.5);
    if (scaled >= 8388607.0)
        return 8388607;
    if (scaled <= -8388608.0)
        return -8388608;
    return int32_t(scaled);
}

bool WavFileWriter::open(const std::string& path, int channels, uint32_t sampleRate,
                         SampleFormat format, std::string* error) {
    if (file_ != nullptr)
        return fail(error, "writer already open");
    if (channels < 1 || channels > 8 || sampleRate == 0)
        return fail(error, "bad audio format for " + path);
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr)
        return fail(error, "cannot create " + path);
    path_ = path;
    channels_ = channels;
    format_ = format;
    dataBytes_ = 0;
    endsInGap_ = false;
    failed_ = false;

    const bool isFloat = format == SampleFormat::Float32;
    const uint32_t bytesPerSample = isFloat ? 4 : 3;
    const uint32_t blockAlign = bytesPerSample * uint32_t(channels);
    std::vector<uint8_t> header;
    putTag(&header, "RIFF");
    put32(&header, 0); // filled in by close
    putTag(&header, "WAVE");
    putTag(&header, "fmt ");
    put32(&header, isFloat ? 18 : 16);
    put16(&header, isFloat ? kFormatFloat : kFormatPcm);
    put16(&header, uint32_t(channels));
    put32(&header, sampleRate);
    put32(&header, sampleRate * blockAlign);
    put16(&header, blockAlign);
    put16(&header, bytesPerSample * 8);
    if (isFloat) {
        put16(&header, 0); // no extension bytes
        putTag(&header, "fact");
        put32(&header, 4);
        factOffset_ = long(header.size());
        put32(&header, 0); // frame count, filled in by close
    }
    putTag(&header, "data");
    dataSizeOffset_ = long(header.size());
    put32(&header, 0);
    if (std::fwrite(header.data(), 1, header.size(), file_) != header.size()) {
        failed_ = true;
        return fail(error, "cannot write " + path);
    }
    return true;
}

bool WavFileWriter::write(const float* interleaved, size_t frames, std::string* error) {
    if (file_ == nullptr || failed_)
        return fail(error, "cannot write " + path_);
    const size_t samples = frames * size_t(channels_);
    const size_t bytesPerSample = format_ == SampleFormat::Float32 ? 4 : 3;
    if (dataBytes_ + uint64_t(samples) * bytesPerSample > kMaxDataBytes) {
        failed_ = true;
        return fail(error, path_ + ": audio too long for a WAVE file");
    }
    endsInGap_ = false;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(interleaved);
    const size_t byteCount = samples * bytesPerSample;
    if (format_ == SampleFormat::Int24 || !kLittleEndian) {
        bytes_.resize(byteCount);
        for (size_t i = 0; i < samples; ++i) {
            uint32_t word = 0;
            if (format_ == SampleFormat::Float32)
                std::memcpy(&word, &interleaved[i], 4);
            else
                word = uint32_t(toInt24(interleaved[i]));
            for (size_t b = 0; b < bytesPerSample; ++b)
                bytes_[i * bytesPerSample + b] = uint8_t(word >> (8 * b));
        }
        bytes = bytes_.data();
    }
    if (std::fwrite(bytes, 1, byteCount, file_) != byteCount) {
        failed_ = true;
        return fail(error, "cannot write " + path_);
    }
    dataBytes_ += byteCount;
    return true;
}

bool WavFileWriter::writeZeros(size_t frames, std::string* error) {
    if (file_ == nullptr || failed_)
        return fail(error, "cannot write " + path_);
    const uint64_t byteCount =
        uint64_t(frames) * uint64_t(channels_) * (format_ == SampleFormat::Float32 ? 4 : 3);
    if (dataBytes_ + byteCount > kMaxDataBytes) {
        failed_ = true;
        return fail(error, path_ + ": audio too long for a WAVE file");
    }
    if (byteCount == 0)
        return true;
    // Past the end of a file, the system fills the gap with zeros when the
    // next bytes (or the last one, written at close) arrive.
    if (byteCount > uint64_t(LONG_MAX) || std::fseek(file_, long(byteCount), SEEK_CUR) != 0) {
        failed_ = true;
        return fail(error, "cannot write " + path_);
    }
    dataBytes_ += byteCount;
    endsInGap_ = true;
    return true;
}

bool WavFileWriter::close(std::string* error) {
    if (file_ == nullptr)
        return fail(error, "writer not open");
    bool ok = !failed_;
    // A file that ends in skipped bytes gets its length from its last byte.
    if (ok && endsInGap_)
        ok = std::fseek(file_, -1, SEEK_CUR) == 0 && std::fputc(0, file_) != EOF;
    endsInGap_ = false;
    const uint64_t padded = dataBytes_ + (dataBytes_ & 1);
    if (ok && (dataBytes_ & 1) != 0) // chunks are padded to even length
        ok = std::fputc(0, file_) != EOF;
    const uint64_t riffSize = uint64_t(dataSizeOffset_) + 4 + padded - 8;
    if (ok)
        ok = patch32(file_, 4, uint32_t(riffSize)) &&
             patch32(file_, dataSizeOffset_, uint32_t(dataBytes_));
    if (ok && format_ == SampleFormat::Float32) {
        const uint64_t frames = dataBytes_ / (4u * uint32_t(channels_));
        ok = patch32(file_, factOffset_, uint32_t(frames));
    }
    if (std::fclose(file_) != 0)
        ok = false;
    file_ = nullptr;
    if (!ok)
        return fail(error, "cannot finish " + path_);
    return true;
}

} // namespace tamohost
