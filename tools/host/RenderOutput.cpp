#include "RenderOutput.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace tamohost {

namespace {

constexpr size_t kCacheLineBytes = 64;
constexpr size_t kCacheLineFloats = kCacheLineBytes / sizeof(float);

// The first float of `floats` that starts a cache line: one of its first
// kCacheLineFloats, as the allocator aligns floats to their size at least.
// Null stays null.
float* firstOnCacheLine(float* floats) {
    if (floats == nullptr)
        return nullptr;
    const auto address = reinterpret_cast<uintptr_t>(floats);
    const uintptr_t aligned = (address + kCacheLineBytes - 1) / kCacheLineBytes * kCacheLineBytes;
    return floats + (aligned - address) / sizeof(float);
}

std::string busFileName(int bus) {
    return "out" + std::to_string(bus + 1) + ".wav";
}

// One side of the mix: `share` times `bus` added to every frame.
void addScaled(float* mix, const float* bus, float share, int32_t frames) {
    for (int32_t i = 0; i < frames; ++i)
        mix[i] += bus[i] * share;
}

// Bytes of silence in the files: zeros as floats (+0.0 only); as integers,
// any zero, since both convert to 0.
bool writtenAsZeros(bool allZeroBytes, double peak, SampleFormat format) {
    return format == SampleFormat::Int24 ? peak == 0.0 : allZeroBytes;
}

bool writeSamples(WavFileWriter& file, const float* samples, size_t frames, bool zeros,
                  std::string* error) {
    return zeros ? file.writeZeros(frames, error) : file.write(samples, frames, error);
}

void addPlain(float* mix, const float* bus, int32_t frames) {
    for (int32_t i = 0; i < frames; ++i)
        mix[i] += bus[i];
}

// Frames of the stereo mix from one side each: +0 plus the side's sample, so
// that a -0.0 is written as +0.0, as a sum from +0 gives it.
void interleaveSides(float* __restrict interleaved, const float* __restrict left,
                     const float* __restrict right, int32_t frames) {
    for (int32_t i = 0; i < frames; ++i) {
        interleaved[2 * i] = 0.0f + left[i];
        interleaved[2 * i + 1] = 0.0f + right[i];
    }
}

} // namespace

RenderOutput::RenderOutput(const RenderOutputSettings& settings)
    : settings_(settings),
      // Whole blocks per piece, so that every piece but the last is full.
      pieceFrames_(std::max(kPieceFrames / settings.blockSize, 1) * settings.blockSize),
      planeStride_((size_t(pieceFrames_) + kCacheLineFloats - 1) / kCacheLineFloats *
                   kCacheLineFloats),
      planes_(static_cast<float*>(
          std::calloc(planeStride_ * hostlib::kBusCount + kCacheLineFloats, sizeof(float)))),
      planesStart_(firstOnCacheLine(planes_.get())), blockPointers_(hostlib::kBusCount, nullptr),
      meters_(size_t(settings.buses) + (settings.mix ? 2 : 0)),
      silent_(size_t(settings.buses), false) {
    if (settings_.mix) {
        mixLeft_.resize(size_t(pieceFrames_));
        mixRight_.resize(size_t(pieceFrames_));
        mixInterleaved_.resize(size_t(pieceFrames_) * 2);
    }
}

bool RenderOutput::open(std::string* error) {
    if (planes_ == nullptr) {
        *error = "not enough memory for the render";
        return false;
    }
    std::error_code folderError;
    std::filesystem::create_directories(settings_.folder, folderError);
    if (folderError || !std::filesystem::is_directory(settings_.folder)) {
        *error = "cannot create output folder " + settings_.folder;
        return false;
    }
    const uint64_t frames = uint64_t(std::max<int64_t>(settings_.frames, 0));
    for (int bus = 0; bus < settings_.buses; ++bus) {
        busFiles_.push_back(std::make_unique<WavFileWriter>());
        if (!busFiles_.back()->open(settings_.folder + "/" + busFileName(bus), 1,
                                    settings_.sampleRate, settings_.format, error))
            return false;
        busFiles_.back()->planFrames(frames);
    }
    if (!settings_.mix)
        return true;
    if (!mixFile_.open(settings_.folder + "/mix.wav", 2, settings_.sampleRate, settings_.format,
                       error))
        return false;
    mixFile_.planFrames(frames);
    return true;
}

float** RenderOutput::nextBlock(int32_t frames, std::string* error) {
    if (filled_ + frames > pieceFrames_ && !writePiece(error))
        return nullptr;
    for (int bus = 0; bus < hostlib::kBusCount; ++bus)
        blockPointers_[size_t(bus)] = plane(bus) + filled_;
    return blockPointers_.data();
}

// Each frame of the mix gets the same additions in the same order as a
// frame-by-frame loop over the buses would give it. A bus that is silent
// over the whole piece holds only zeros, and adding a zero changes no sum
// that starts from +0, so it is left out.
void RenderOutput::mixPiece() {
    float* left = mixLeft_.data();
    float* right = mixRight_.data();
    std::fill(left, left + filled_, 0.0f);
    std::fill(right, right + filled_, 0.0f);
    for (int bus = 0; bus < settings_.buses; ++bus) {
        if (silent_[size_t(bus)])
            continue;
        const float* samples = plane(bus);
        if (bus < 2) {
            addPlain(bus == 0 ? left : right, samples, filled_);
        } else {
            addScaled(left, samples, kMonoBusMixGain, filled_);
            addScaled(right, samples, kMonoBusMixGain, filled_);
        }
    }
    float* interleaved = mixInterleaved_.data();
    for (int32_t i = 0; i < filled_; ++i) {
        interleaved[2 * i] = left[i];
        interleaved[2 * i + 1] = right[i];
    }
}

// With no mono bus sounding in the piece, each side of the mix is +0 plus at
// most one bus: the same sums as mixPiece gives, made in the one pass that
// interleaves them, and each side's peak is its bus's. False otherwise.
bool RenderOutput::mixStereoPair(const BusMeter* pairMeters, BusMeter* left, BusMeter* right) {
    for (int bus = 2; bus < settings_.buses; ++bus)
        if (!silent_[size_t(bus)])
            return false;
    const float* sides[2];
    BusMeter* meters[2] = {left, right};
    bool zerosFilled = false;
    for (int side = 0; side < 2; ++side) {
        if (side < settings_.buses && !silent_[size_t(side)]) {
            *meters[side] = pairMeters[side];
            sides[side] = plane(side);
            continue;
        }
        // A silent side reads zeros: its plane may hold -0.0.
        if (!zerosFilled)
            std::fill(mixLeft_.begin(), mixLeft_.begin() + filled_, 0.0f);
        zerosFilled = true;
        sides[side] = mixLeft_.data();
    }
    interleaveSides(mixInterleaved_.data(), sides[0], sides[1], filled_);
    return true;
}

bool RenderOutput::writePiece(std::string* error) {
    if (filled_ == 0)
        return true;
    const size_t frames = size_t(filled_);
    // Planes without a file are cleared whatever they hold.
    bool planeIsClear[hostlib::kBusCount] = {};
    BusMeter pairMeters[2]; // of buses 1 and 2, for the mix
    for (int bus = 0; bus < settings_.buses; ++bus) {
        const float* samples = plane(bus);
        BusMeter piece;
        const bool allZeroBytes =
            settings_.stats ? piece.add(samples, frames) : piece.addPeak(samples, frames);
        planeIsClear[bus] = allZeroBytes;
        silent_[size_t(bus)] = piece.peak() == 0.0;
        meters_[size_t(bus)].merge(piece);
        if (bus < 2)
            pairMeters[bus] = piece;
        const bool zeros = writtenAsZeros(allZeroBytes, piece.peak(), settings_.format);
        if (!writeSamples(*busFiles_[size_t(bus)], samples, frames, zeros, error))
            return false;
    }
    if (settings_.mix) {
        BusMeter leftPiece, rightPiece;
        bool allZeroBytes;
        if (!settings_.stats && mixStereoPair(pairMeters, &leftPiece, &rightPiece)) {
            // +0 plus a bus is all zero bytes where the bus is all (signed) zeros.
            allZeroBytes = leftPiece.peak() == 0.0 && rightPiece.peak() == 0.0;
        } else {
            mixPiece();
            if (settings_.stats)
                allZeroBytes = leftPiece.add(mixLeft_.data(), frames) &
                               rightPiece.add(mixRight_.data(), frames);
            else
                allZeroBytes = leftPiece.addPeak(mixLeft_.data(), frames) &
                               rightPiece.addPeak(mixRight_.data(), frames);
        }
        meters_[size_t(settings_.buses)].merge(leftPiece);
        meters_[size_t(settings_.buses) + 1].merge(rightPiece);
        const bool zeros = writtenAsZeros(
            allZeroBytes, std::max(leftPiece.peak(), rightPiece.peak()), settings_.format);
        if (!writeSamples(mixFile_, mixInterleaved_.data(), frames, zeros, error))
            return false;
    }
    for (int bus = 0; bus < hostlib::kBusCount; ++bus) {
        if (!planeIsClear[bus])
            std::fill(plane(bus), plane(bus) + frames, 0.0f);
    }
    filled_ = 0;
    return true;
}

bool RenderOutput::finish(std::string* error) {
    if (!writePiece(error))
        return false;
    for (auto& file : busFiles_)
        if (!file->close(error))
            return false;
    return !settings_.mix || mixFile_.close(error);
}

} // namespace tamohost
