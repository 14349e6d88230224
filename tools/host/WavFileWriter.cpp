#include "WavFileWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "HostPlatform.h"

namespace tamohost {

namespace {

// Float samples on a little-endian machine are already in the file's byte order.
constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
// A RIFF size field is 32 bits; keep the whole file below it.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFu - 64u;

// The file goes out through one buffer of this size, whose place in the file
// is a multiple of it: the system's file cache then takes each write in large
// aligned pieces (writes that start and end inside pages, as a 44-byte header
// shifts every later one, cost it about twice as much). Where a whole piece
// of the file holds only zeros it is stepped over, not written: the file gets
// a hole there, which reads back as zeros.
constexpr size_t kBufferBytes = 65536;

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
    // The buffer below hands over whole pieces; a stream buffer would only
    // split them.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    path_ = path;
    channels_ = channels;
    format_ = format;
    // A pipe or a terminal cannot seek: zeros are written there, and the
    // header keeps the sizes of a stream of unknown length.
    seekable_ = std::fseek(file_, 0, SEEK_CUR) == 0;
    failed_ = false;
    dataBytes_ = 0;
    if (buffer_ == nullptr)
        buffer_.reset(new uint8_t[kBufferBytes]);
    bufferStart_ = 0;
    used_ = 0;
    dataEnd_ = 0;
    streamAt_ = 0;
    fileEnd_ = 0;
    plannedEnd_ = 0;

    const bool isFloat = format == SampleFormat::Float32;
    const uint32_t sampleBytes = isFloat ? 4 : 3;
    const uint32_t blockAlign = sampleBytes * uint32_t(channels);
    const uint32_t unknown = seekable_ ? 0 : 0xFFFFFFFFu; // filled in by close
    std::vector<uint8_t> header;
    putTag(&header, "RIFF");
    put32(&header, unknown);
    putTag(&header, "WAVE");
    putTag(&header, "fmt ");
    put32(&header, isFloat ? 18 : 16);
    put16(&header, isFloat ? kFormatFloat : kFormatPcm);
    put16(&header, uint32_t(channels));
    put32(&header, sampleRate);
    put32(&header, sampleRate * blockAlign);
    put16(&header, blockAlign);
    put16(&header, sampleBytes * 8);
    if (isFloat) {
        put16(&header, 0); // no extension bytes
        putTag(&header, "fact");
        put32(&header, 4);
        factOffset_ = long(header.size());
        put32(&header, unknown);
    }
    putTag(&header, "data");
    dataSizeOffset_ = long(header.size());
    put32(&header, unknown);
    if (!put(header.data(), header.size())) {
        failed_ = true;
        return fail(error, "cannot write " + path);
    }
    return true;
}

// The bytes at the end of the file: the zeros decided since the buffer's
// last data byte are stored before them.
bool WavFileWriter::put(const void* bytes, size_t count) {
    const auto* from = static_cast<const uint8_t*>(bytes);
    // Bytes that reach past the buffer go out with it in one gathered write
    // up to the last piece boundary they cross, so large pieces are not
    // copied.
    const size_t direct = (used_ + count) / kBufferBytes * kBufferBytes;
    if (direct > used_) {
        std::memset(buffer_.get() + dataEnd_, 0, used_ - dataEnd_);
        if (streamAt_ != bufferStart_ && !seekTo(bufferStart_))
            return false;
        // The first piece of sound reserves the rest of the planned file.
        if (plannedEnd_ > bufferStart_ + direct)
            reserveFileSpace(file_, bufferStart_, plannedEnd_ - bufferStart_);
        plannedEnd_ = 0;
        if (!writeBoth(file_, buffer_.get(), used_, from, direct - used_))
            return false;
        bufferStart_ += direct;
        streamAt_ = fileEnd_ = bufferStart_;
        from += direct - used_;
        count -= direct - used_;
        used_ = 0;
        dataEnd_ = 0;
    }
    while (count > 0) {
        std::memset(buffer_.get() + dataEnd_, 0, used_ - dataEnd_);
        const size_t take = std::min(count, kBufferBytes - used_);
        std::memcpy(buffer_.get() + used_, from, take);
        used_ += take;
        dataEnd_ = used_;
        from += take;
        count -= take;
        if (used_ == kBufferBytes && !flush())
            return false;
    }
    return true;
}

// Zeros at the end of the file. A stream that cannot seek gets them written.
bool WavFileWriter::putZeros(uint64_t count) {
    if (!seekable_) {
        static const uint8_t zeros[4096] = {};
        for (; count > 0; count -= std::min<uint64_t>(count, sizeof zeros))
            if (!put(zeros, size_t(std::min<uint64_t>(count, sizeof zeros))))
                return false;
        return true;
    }
    while (count > 0) {
        const auto take = size_t(std::min<uint64_t>(count, kBufferBytes - used_));
        used_ += take;
        count -= take;
        if (used_ == kBufferBytes && !flush())
            return false;
        // Whole pieces of zeros are passed over at once.
        const uint64_t whole = count / kBufferBytes * kBufferBytes;
        bufferStart_ += whole;
        count -= whole;
    }
    return true;
}

// Writes the buffer up to its last data byte and moves it on to the next
// piece of the file; zeros after the data stay unwritten.
bool WavFileWriter::flush() {
    if (dataEnd_ > 0) {
        if (streamAt_ != bufferStart_ && !seekTo(bufferStart_))
            return false;
        if (std::fwrite(buffer_.get(), 1, dataEnd_, file_) != dataEnd_)
            return false;
        streamAt_ = bufferStart_ + dataEnd_;
        fileEnd_ = streamAt_;
    }
    bufferStart_ += used_;
    used_ = 0;
    dataEnd_ = 0;
    return true;
}

// Moves the stream to `offset`, in steps that a long holds on every platform.
bool WavFileWriter::seekTo(uint64_t offset) {
    constexpr uint64_t kStep = uint64_t(1) << 30;
    if (std::fseek(file_, 0, SEEK_SET) != 0)
        return false;
    for (uint64_t at = 0; at < offset;) {
        const uint64_t step = std::min(offset - at, kStep);
        if (std::fseek(file_, long(step), SEEK_CUR) != 0)
            return false;
        at += step;
    }
    streamAt_ = offset;
    return true;
}

void WavFileWriter::planFrames(uint64_t frames) {
    if (file_ == nullptr || failed_ || !seekable_ || frames > kMaxDataBytes)
        return;
    const uint64_t dataBytes = frames * uint64_t(channels_) * bytesPerSample();
    if (dataBytes <= kMaxDataBytes)
        plannedEnd_ = uint64_t(dataSizeOffset_) + 4 + dataBytes + (dataBytes & 1);
}

size_t WavFileWriter::bytesPerSample() const {
    return format_ == SampleFormat::Float32 ? 4 : 3;
}

// Whether `byteCount` more data bytes may go to the file: it is open, has not
// failed, and stays within a WAVE file's size.
bool WavFileWriter::accepts(uint64_t byteCount, std::string* error) {
    if (file_ == nullptr || failed_)
        return fail(error, "cannot write " + path_);
    if (dataBytes_ + byteCount > kMaxDataBytes) {
        failed_ = true;
        return fail(error, path_ + ": audio too long for a WAVE file");
    }
    return true;
}

// Counts `byteCount` data bytes that were `done`, or fails the file.
bool WavFileWriter::counted(bool done, uint64_t byteCount, std::string* error) {
    if (!done) {
        failed_ = true;
        return fail(error, "cannot write " + path_);
    }
    dataBytes_ += byteCount;
    return true;
}

bool WavFileWriter::write(const float* interleaved, size_t frames, std::string* error) {
    const size_t samples = frames * size_t(channels_);
    const size_t sampleBytes = bytesPerSample();
    const size_t byteCount = samples * sampleBytes;
    if (!accepts(byteCount, error))
        return false;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(interleaved);
    if (format_ == SampleFormat::Int24 || !kLittleEndian) {
        bytes_.resize(byteCount);
        for (size_t i = 0; i < samples; ++i) {
            uint32_t word = 0;
            if (format_ == SampleFormat::Float32)
                std::memcpy(&word, &interleaved[i], 4);
            else
                word = uint32_t(toInt24(interleaved[i]));
            for (size_t b = 0; b < sampleBytes; ++b)
                bytes_[i * sampleBytes + b] = uint8_t(word >> (8 * b));
        }
        bytes = bytes_.data();
    }
    return counted(put(bytes, byteCount), byteCount, error);
}

bool WavFileWriter::writeZeros(size_t frames, std::string* error) {
    const uint64_t byteCount = uint64_t(frames) * uint64_t(channels_) * bytesPerSample();
    return accepts(byteCount, error) && counted(putZeros(byteCount), byteCount, error);
}

bool WavFileWriter::close(std::string* error) {
    if (file_ == nullptr)
        return fail(error, "writer not open");
    bool ok = !failed_;
    const uint64_t padded = dataBytes_ + (dataBytes_ & 1);
    if (ok && (dataBytes_ & 1) != 0) // chunks are padded to even length
        ok = putZeros(1);
    // A file that ends in zeros passed over gets its last byte written, and
    // with it its length.
    const uint64_t end = bufferStart_ + used_;
    if (ok && end > bufferStart_ + dataEnd_ && end > fileEnd_) {
        if (used_ == 0) {
            bufferStart_ = end - 1;
            used_ = 1;
        }
        std::memset(buffer_.get() + dataEnd_, 0, used_ - dataEnd_);
        dataEnd_ = used_;
    }
    if (ok)
        ok = flush();
    const uint64_t riffSize = uint64_t(dataSizeOffset_) + 4 + padded - 8;
    if (ok && seekable_)
        ok = patch32(file_, 4, uint32_t(riffSize)) &&
             patch32(file_, dataSizeOffset_, uint32_t(dataBytes_));
    if (ok && seekable_ && format_ == SampleFormat::Float32) {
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
