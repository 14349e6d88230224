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

// The file is written in chunks of this size at offsets that are multiples of
// it. The system's file cache then takes each write in large aligned pieces;
// writes that start and end inside pages (as a 44-byte header shifts every
// later one) cost it about twice as much. A chunk that holds only zeros is not
// written: the file gets a hole there, which reads back as zeros.
constexpr size_t kChunkBytes = 65536;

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
    // An existing file is written over rather than emptied first (see
    // HostPlatform.h); whatever of it the new bytes do not cover is cleared or
    // cut off by the time the file is closed.
    file_ = openFileForReplacing(path, &staleEnd_);
    if (file_ == nullptr)
        return fail(error, "cannot create " + path);
    // Every write is a whole chunk already; a stream buffer would only split it.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    path_ = path;
    channels_ = channels;
    format_ = format;
    dataBytes_ = 0;
    failed_ = false;
    if (chunk_ == nullptr)
        chunk_.reset(new uint8_t[kChunkBytes]);
    chunkStart_ = 0;
    chunkUsed_ = 0;
    chunkDataEnd_ = 0;
    fileEnd_ = 0;
    plannedEnd_ = 0;
    clearStart_ = 0;
    clearEnd_ = 0;

    const bool isFloat = format == SampleFormat::Float32;
    const uint32_t sampleBytes = isFloat ? 4 : 3;
    const uint32_t blockAlign = sampleBytes * uint32_t(channels);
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
    put16(&header, sampleBytes * 8);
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
    if (!append(header.data(), header.size())) {
        failed_ = true;
        return fail(error, "cannot write " + path);
    }
    return true;
}

bool WavFileWriter::append(const uint8_t* bytes, size_t count) {
    if (count == 0)
        return true;
    // Zeros decided after the chunk's last data byte, if any, are stored only
    // now that data follows them.
    std::memset(chunk_.get() + chunkDataEnd_, 0, chunkUsed_ - chunkDataEnd_);
    // Bytes that reach past the chunk go out with it in one gathered write up
    // to the last chunk boundary they cross, so large pieces are not copied.
    const uint64_t end = chunkStart_ + chunkUsed_ + count;
    const uint64_t boundary = end / kChunkBytes * kChunkBytes;
    if (boundary > chunkStart_) {
        const auto direct = size_t(boundary - chunkStart_ - chunkUsed_);
        if (plannedEnd_ > boundary)
            reserveFileSpace(file_, chunkStart_, plannedEnd_ - chunkStart_);
        plannedEnd_ = 0;
        if (!writeFileAt(file_, chunkStart_, chunk_.get(), chunkUsed_, bytes, direct))
            return false;
        fileEnd_ = std::max(fileEnd_, boundary);
        chunkStart_ = boundary;
        chunkUsed_ = 0;
        bytes += direct;
        count -= direct;
    }
    std::memcpy(chunk_.get() + chunkUsed_, bytes, count);
    chunkUsed_ += count;
    chunkDataEnd_ = chunkUsed_;
    return true;
}

bool WavFileWriter::appendZeros(uint64_t count) {
    while (count > 0) {
        const size_t take = size_t(std::min<uint64_t>(count, kChunkBytes - chunkUsed_));
        chunkUsed_ += take;
        count -= take;
        if (chunkUsed_ == kChunkBytes && !flushChunk())
            return false;
    }
    return true;
}

// Writes the chunk up to its last data byte, if it has one, and starts the
// next chunk after it; zeros after the data are left as a hole too.
bool WavFileWriter::flushChunk() {
    if (chunkDataEnd_ > 0) {
        if (!writeFileAt(file_, chunkStart_, chunk_.get(), chunkDataEnd_, nullptr, 0))
            return false;
        fileEnd_ = std::max(fileEnd_, chunkStart_ + chunkDataEnd_);
    }
    if (!skipped(chunkStart_ + chunkDataEnd_, chunkStart_ + chunkUsed_))
        return false;
    chunkStart_ += chunkUsed_;
    chunkUsed_ = 0;
    chunkDataEnd_ = 0;
    return true;
}

// Bytes from `start` to `end` were left unwritten. Where the old file had
// bytes there they must read as zeros: consecutive stretches are gathered
// and cleared in one call.
bool WavFileWriter::skipped(uint64_t start, uint64_t end) {
    end = std::min(end, staleEnd_);
    if (start >= end)
        return true;
    if (start != clearEnd_) {
        if (!clearFileRange(file_, clearStart_, clearEnd_ - clearStart_))
            return false;
        clearStart_ = start;
    }
    clearEnd_ = end;
    return true;
}

void WavFileWriter::planFrames(uint64_t frames) {
    if (file_ == nullptr || failed_ || frames > kMaxDataBytes)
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

// Counts `byteCount` data bytes that were `appended`, or fails the file.
bool WavFileWriter::counted(bool appended, uint64_t byteCount, std::string* error) {
    if (!appended) {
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
    return counted(append(bytes, byteCount), byteCount, error);
}

bool WavFileWriter::writeZeros(size_t frames, std::string* error) {
    const uint64_t byteCount = uint64_t(frames) * uint64_t(channels_) * bytesPerSample();
    return accepts(byteCount, error) && counted(appendZeros(byteCount), byteCount, error);
}

bool WavFileWriter::close(std::string* error) {
    if (file_ == nullptr)
        return fail(error, "writer not open");
    bool ok = !failed_;
    const uint64_t padded = dataBytes_ + (dataBytes_ & 1);
    if (ok && (dataBytes_ & 1) != 0) // chunks are padded to even length
        ok = appendZeros(1);
    if (ok)
        ok = flushChunk();
    // The file gets its length: old bytes past the end are cut off, a file
    // that ends in skipped zeros is extended to it, and a failed file keeps
    // only what was written of it. Old bytes inside it are cleared.
    const uint64_t end = ok ? chunkStart_ : fileEnd_;
    if (std::max(fileEnd_, staleEnd_) != end && !setFileLength(file_, end))
        ok = false;
    if (!clearFileRange(file_, clearStart_, std::min(clearEnd_, end) - std::min(clearStart_, end)))
        ok = false;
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
